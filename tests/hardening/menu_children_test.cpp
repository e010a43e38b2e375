// SPDX-License-Identifier: MIT
// The menu in-process on the emulated PC, against children that go wrong: an
// interpreter that crashes, is killed or fails; a formset.dat that the
// interpreter cannot write; song files that change between tunes. Each time
// the list comes back as after any tune, and only the tune whose file
// changed plays differently.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "menu/menu.h"
#include "menu/menu_fixture.h"
#include "player/player_texts.h"
#include "support/song_bytes.h"
#include "support/tmux_session.h"

namespace {

const std::string played = std::string(playing_text) + played_to_end_text;
const std::string cannot_read = cannot_read_text;
const std::string too_large = too_large_text;

// A song of one note.
const Bytes good_song =
    join({header(1), chunk({0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00})});

void write_song(const std::string &path, const Bytes &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

ScreenImage list_with_waiting_prompt() {
    ScreenImage image = list_screen();
    image.put(22, 14, "Kies een letter", 0x70);
    return image;
}

class MenuChildren : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous_folder_ = here;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        // Every wait for a key must show the list and the waiting prompt:
        // the menu waits only after drawing them. Below the prompt stays
        // what the last child said; each new text is noted.
        pc::keyboard_on_poll([this] {
            for (auto &change : changes_)
                if (change.first && pc::now() >= change.first) {
                    change.second();
                    change.first = 0;
                }
            std::string d = differences(list_with_waiting_prompt(), ScreenImage::current(), 1, 22);
            if (screen_fault_.empty() && !d.empty()) {
                screen_fault_ = "at " + std::to_string(pc::now()) + ":\n" + d;
            }
            std::string said = message_rows_text();
            if (said_.empty() || said_.back() != said) said_.push_back(said);
        });
    }
    void TearDown() override {
        if (!previous_folder_.empty()) {
            EXPECT_EQ(chdir(previous_folder_.c_str()), 0);
        }
        unsetenv("TUNBOX_OUTPUT");
        MenuTest::TearDown();
    }

    // Something to do to the folder at a virtual time, before the key then due.
    void at(uint64_t time, std::function<void()> change) {
        changes_.emplace_back(time, std::move(change));
    }

    std::string previous_folder_;
    std::vector<std::pair<uint64_t, std::function<void()>>> changes_;
    std::string screen_fault_;
    std::vector<std::string> said_; // the texts below the prompt, in turn
};

struct BadChild {
    const char *name;
    const char *script; // what the interpreter does after noting its call
};

void PrintTo(const BadChild &c, std::ostream *os) { *os << c.name; }

class MenuBadChild : public MenuChildren, public testing::WithParamInterface<BadChild> {};

TEST_P(MenuBadChild, ListComesBackAndTheNextTunePlays) {
    write_interpreter(recorder, GetParam().script);
    press({"a", "c", "S"});
    EXPECT_EQ(songmenu_main(), 0);
    EXPECT_EQ(screen_fault_, "");
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[1].arguments,
              (std::vector<std::string>{"/C", "tunbox form-01.dat >formset.dat"}));
    // What an interpreter left running is not waited for, and goes now.
    std::ifstream strays(recorder + ".strays");
    for (pid_t stray; strays >> stray;)
        kill(stray, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Children, MenuBadChild,
    testing::Values(BadChild{"Crashes", "kill -SEGV $$"}, BadChild{"Aborts", "kill -ABRT $$"},
                    BadChild{"IsKilled", "kill -KILL $$"}, BadChild{"HangsUp", "kill -HUP $$"},
                    BadChild{"Fails", "exit 255"},
                    // It holds the pipe of the interpreter's
                    // standard error, in the interpreter's job.
                    BadChild{"LeavesAProcessRunning",
                             "sleep 200 >/dev/null & echo $! >>\"$0.strays\""}),
    [](const testing::TestParamInfo<BadChild> &p) { return p.param.name; });

struct Unwritable {
    const char *name;
    std::function<void(const std::string &folder)> make;
    bool shell_refuses; // the redirection fails (else the player's writes do)
};

void PrintTo(const Unwritable &c, std::ostream *os) { *os << c.name; }

class MenuUnwritableFormset : public MenuChildren,
                              public testing::WithParamInterface<Unwritable> {};

TEST_P(MenuUnwritableFormset, ListComesBack) {
    // The host's shell makes the redirection, as the command interpreter
    // does, and runs the player beside the test when it can.
    unsetenv("COMSPEC");
    setenv("TUNBOX_OUTPUT", "none", 1);
    std::string songs = folder + "/songs";
    ASSERT_EQ(mkdir(songs.c_str(), 0755), 0);
    ASSERT_EQ(chdir(songs.c_str()), 0);
    GetParam().make(songs);
    press({"a", "c", "S"});
    testing::internal::CaptureStderr();
    int status = songmenu_main();
    std::string said = testing::internal::GetCapturedStderr();
    chmod(songs.c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(screen_fault_, "");
    // The shell said why, on the screen below the prompt (and on the
    // menu's standard error, which is not a terminal), and made no file; or
    // the player wrote to nowhere.
    if (GetParam().shell_refuses) {
        EXPECT_NE(said.find("formset.dat"), std::string::npos) << said;
        ASSERT_EQ(said_.size(), 2u);
        EXPECT_EQ(said_[0], "");
        EXPECT_NE(said_[1].find("formset.dat"), std::string::npos) << said_[1];
    }
    struct stat info;
    EXPECT_TRUE(lstat((songs + "/formset.dat").c_str(), &info) != 0 || !S_ISREG(info.st_mode));
}

INSTANTIATE_TEST_SUITE_P(
    Formsets, MenuUnwritableFormset,
    testing::Values(
        Unwritable{"IsAFolder",
                   [](const std::string &f) { mkdir((f + "/formset.dat").c_str(), 0755); }, true},
        Unwritable{"IsALinkIntoNoFolder",
                   [](const std::string &f) {
                       EXPECT_EQ(symlink("missing/formset.dat", (f + "/formset.dat").c_str()), 0);
                   },
                   true},
        // Opens, but every write fails: the disk is full.
        Unwritable{"IsAFullDisk",
                   [](const std::string &f) {
                       EXPECT_EQ(symlink("/dev/full", (f + "/formset.dat").c_str()), 0);
                   },
                   false}),
    [](const testing::TestParamInfo<Unwritable> &p) { return p.param.name; });

class MenuReadOnlyFolder : public MenuChildren {
  protected:
    void TearDown() override {
        unsetenv("XDG_STATE_HOME");
        MenuChildren::TearDown();
    }
};

// A menu started among its songs in a folder that the user may not write
// runs the player in the state folder, where formset.dat goes, and the
// player still finds the songs in the menu's folder.
TEST_F(MenuReadOnlyFolder, TunePlaysWithFormsetInTheStateFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    unsetenv("COMSPEC");
    setenv("TUNBOX_OUTPUT", "none", 1);
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    std::string songs = folder + "/songs";
    ASSERT_EQ(mkdir(songs.c_str(), 0755), 0);
    for (int number = 1; number <= 13; ++number) {
        char name[16];
        snprintf(name, sizeof name, "/form-%02d.dat", number);
        write_song(songs + name, good_song);
    }
    ASSERT_EQ(chmod(songs.c_str(), 0555), 0);
    ASSERT_EQ(chdir(songs.c_str()), 0);
    press({"c", "S"});
    int status = songmenu_main();
    chmod(songs.c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(screen_fault_, "");
    EXPECT_EQ(said_, (std::vector<std::string>{""}));
    EXPECT_EQ(read_text_file(folder + "/state/tunbox/formset.dat"), played);
}

class MenuSongFiles : public MenuChildren {};

TEST_F(MenuSongFiles, FileChangedBetweenTunesChangesOnlyThatTune) {
    // The interpreter runs the command with the real player and notes what
    // formset.dat holds after each tune.
    std::string player_folder = std::filesystem::path(TUNBOX_PATH).parent_path().string();
    write_interpreter(recorder, "PATH='" + player_folder +
                                    "':$PATH /bin/sh -c \"$2\" </dev/null\n"
                                    "{ cat formset.dat; echo '--'; } >>tunes.log");
    setenv("TUNBOX_OUTPUT", "none", 1);
    const Bytes &good = good_song;
    write_song(folder + "/form-03.dat", good);
    write_song(folder + "/form-06.dat", good);

    // Keys every 10 ms: a b | a b | a | a | a, then S; the song of "a"
    // removed, made too large, cut short, and put back between them.
    const uint64_t ms = millisecond;
    at(25 * ms, [&] { unlink((folder + "/form-03.dat").c_str()); });
    at(45 * ms, [&] { write_song(folder + "/form-03.dat", song_of_size(65536)); });
    at(55 * ms, [&] { write_song(folder + "/form-03.dat", Bytes(good.begin(), good.end() - 3)); });
    at(65 * ms, [&] { write_song(folder + "/form-03.dat", good); });
    press({"a", "b", "a", "b", "a", "a", "a", "S"});
    EXPECT_EQ(songmenu_main(), 0);
    EXPECT_EQ(screen_fault_, "");

    std::string expected;
    for (const std::string &tune :
         {played, played, cannot_read, played, too_large + cannot_read, cannot_read, played})
        expected += tune + "--\n";
    EXPECT_EQ(read_text_file(folder + "/tunes.log"), expected);
    // Below the prompt, after each tune that failed, the player's reason.
    EXPECT_EQ(said_, (std::vector<std::string>{
                         "", "tunbox: form-03.dat: no such file\n", "",
                         "tunbox: form-03.dat: is larger than the player's 65535 bytes\n",
                         "tunbox: form-03.dat: is not a song file\n", ""}));
}

} // namespace
