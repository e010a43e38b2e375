// SPDX-License-Identifier: MIT
// The programs under a shell's job control, in a real terminal (tmux) with
// an interactive shell: Ctrl-Z gives the terminal back as it was and stops
// the program, fg brings it back with the terminal in its own mode again
// (the menu drawn anew); a player in the background, or one without a
// controlling terminal (setsid), plays its song to its end without
// touching the terminal or taking the shell's keys.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "edge_songs.h"
#include "player/player_texts.h"
#include "support/processes.h"
#include "support/scratch_folder.h"
#include "support/tmux_session.h"
#include "support/vgm_reader.h"

namespace {

class JobControl : public testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        if (program_output({"sh", "-c", "command -v bash"}).empty())
            GTEST_SKIP() << "no interactive shell with job control (bash)";
        ASSERT_FALSE(scratch_.folder().empty());
        session_.start(scratch_.folder(), "env PS1='$ ' bash --norc --noprofile -i");
        ASSERT_TRUE(eventually([&] { return session_.row(1) == "$"; })) << session_.screen();
        // The terminal as the shell gives it to its commands.
        session_.type("stty -g >before");
        ASSERT_TRUE(eventually([&] { return !before().empty(); }));
    }

    std::string file(const std::string &name) const { return scratch_.path(name); }
    std::string before() const { return read_text_file(file("before")); }

    // A script that runs `program` with `arguments`, noting its process and
    // its status; the sound goes through SDL's disk driver at a device's pace.
    void write_script(const std::string &name, const std::string &program,
                      const std::string &arguments) {
        std::ofstream(file(name))
            << "export TUNBOX_OUTPUT=sound,vgm:capture.vgm SDL_AUDIODRIVER=disk "
               "SDL_DISKAUDIOFILE=audio.raw\n"
               "sh -c 'echo $$ >pid; exec \"$0\" "
            << arguments << "' '" << program
            << "'\n"
               "echo $? >status.new && mv status.new status\n";
    }

    pid_t started() const {
        EXPECT_TRUE(eventually([&] { return !read_text_file(file("pid")).empty(); }));
        std::string pid = read_text_file(file("pid"));
        return pid.empty() ? 0 : std::stoi(pid);
    }
    std::string status() const { return read_text_file(file("status")); }
    bool ended() const { return !status().empty(); }

    // The terminal's mode as the shell's next command finds it.
    std::string mode_at_the_prompt(const std::string &name) {
        session_.type("stty -g >" + name);
        EXPECT_TRUE(eventually([&] { return !read_text_file(file(name)).empty(); }));
        return read_text_file(file(name));
    }

    ScratchFolder scratch_;
    TmuxSession session_;
};

TEST_F(JobControl, CtrlZStopsThePlayerWithTheTerminalAsItWasAndFgBringsItBack) {
    scratch_.write("song.dat", song_of_notes(60));
    write_script("run-player", TUNBOX_PATH, "song.dat >out");
    session_.type("sh run-player");
    pid_t player = started();
    ASSERT_TRUE(eventually([&] { return session_.terminal_settings() + "\n" != before(); }));

    session_.keys("C-z");
    ASSERT_TRUE(eventually([&] { return process_state(player) == 'T'; }));
    EXPECT_EQ(mode_at_the_prompt("stopped"), before());

    session_.type("fg");
    // The player's own mode again: Escape is a key at once, not after Enter.
    ASSERT_TRUE(eventually([&] {
        return process_state(player) != 'T' && session_.terminal_settings() + "\n" != before();
    }));
    session_.keys("Escape");
    ASSERT_TRUE(eventually([&] { return ended(); })) << session_.screen();
    EXPECT_EQ(status(), "0\n");
    EXPECT_EQ(read_text_file(file("out")), playing_text);
    EXPECT_TRUE(read_vgm(file("capture.vgm")).valid);
    EXPECT_EQ(mode_at_the_prompt("after"), before());
}

// Started in the background, or stopped and sent there: the player plays to
// its end and ends, without touching the terminal (a change of its mode
// from the background would stop it for good), and the shell keeps its keys.
struct Background {
    const char *name;
    bool stopped_first;
};

void PrintTo(const Background &c, std::ostream *os) { *os << c.name; }

class JobControlBackground : public JobControl, public testing::WithParamInterface<Background> {};

TEST_P(JobControlBackground, ThePlayerPlaysToItsEndWithoutTouchingTheTerminal) {
    scratch_.write("song.dat", song_of_notes(3));
    write_script("run-player", TUNBOX_PATH, "song.dat >out");
    if (GetParam().stopped_first) {
        session_.type("sh run-player");
        pid_t player = started();
        session_.keys("C-z");
        ASSERT_TRUE(eventually([&] { return process_state(player) == 'T'; }));
        session_.type("bg");
    } else {
        session_.type("sh run-player &");
        started();
    }
    session_.type("echo typed >typed");
    ASSERT_TRUE(eventually([&] { return ended(); })) << session_.screen();
    EXPECT_EQ(status(), "0\n");
    EXPECT_EQ(read_text_file(file("out")), std::string(playing_text) + played_to_end_text);
    EXPECT_EQ(read_text_file(file("typed")), "typed\n");
    EXPECT_EQ(mode_at_the_prompt("after"), before());
    // No line of what is playing was drawn on the shell's terminal.
    EXPECT_EQ(session_.screen().find("Esc: stop"), std::string::npos) << session_.screen();
}

INSTANTIATE_TEST_SUITE_P(Ways, JobControlBackground,
                         testing::Values(Background{"Started", false},
                                         Background{"StoppedThenBg", true}),
                         [](const testing::TestParamInfo<Background> &p) { return p.param.name; });

// Without a controlling terminal (a session of its own) the player's
// standard input is still the terminal, but it is not the player's: no raw
// mode, and the shell's keys stay the shell's.
TEST_F(JobControl, APlayerWithoutAControllingTerminalLeavesItAlone) {
    if (program_output({"sh", "-c", "command -v setsid"}).empty()) GTEST_SKIP() << "no setsid";
    scratch_.write("song.dat", song_of_notes(2));
    write_script("run-player", TUNBOX_PATH, "song.dat >out");
    session_.type("setsid -w sh run-player");
    started();
    session_.type("echo typed >typed");
    ASSERT_TRUE(eventually([&] { return ended(); })) << session_.screen();
    EXPECT_EQ(status(), "0\n");
    EXPECT_EQ(read_text_file(file("out")), std::string(playing_text) + played_to_end_text);
    ASSERT_TRUE(eventually([&] { return !read_text_file(file("typed")).empty(); }));
    EXPECT_EQ(read_text_file(file("typed")), "typed\n");
    EXPECT_EQ(mode_at_the_prompt("after"), before());
}

bool shows_the_list(const TmuxSession &session) {
    return session.row(4) == std::string(18, ' ') + "ADLIB / SOUNDBLASTER   MOVIE  &  TV   SONGS" &&
           session.row(22) == std::string(13, ' ') + "Kies een letter";
}

TEST_F(JobControl, CtrlZStopsTheMenuWithTheTerminalAsItWasAndFgDrawsItAgain) {
    write_script("run-menu", SONGMENU_PATH, "");
    session_.type("sh run-menu");
    pid_t menu = started();
    ASSERT_TRUE(eventually([&] { return shows_the_list(session_); })) << session_.screen();

    session_.keys("C-z");
    ASSERT_TRUE(eventually([&] { return process_state(menu) == 'T'; }));
    EXPECT_EQ(mode_at_the_prompt("stopped"), before());
    session_.type("clear");
    ASSERT_TRUE(eventually([&] { return !shows_the_list(session_); }));

    session_.type("fg");
    ASSERT_TRUE(eventually([&] {
        return shows_the_list(session_) && session_.terminal_settings() + "\n" != before();
    })) << session_.screen();
    session_.keys("S");
    ASSERT_TRUE(eventually([&] { return ended(); })) << session_.screen();
    EXPECT_EQ(status(), "0\n");
    EXPECT_EQ(session_.row(1), "Dit programma is gemaakt door de tunbox-ploeg.");
    EXPECT_EQ(mode_at_the_prompt("after"), before());
}

// The menu playing a tune (a minute of notes) through an interpreter that
// notes its job's number; the menu's process and the job.
struct TuneUnderMenu {
    pid_t menu = 0;
    pid_t job = 0;
};

class JobControlOfATune : public JobControl {
  protected:
    TuneUnderMenu start_a_tune() {
        TuneUnderMenu tune;
        scratch_.write("form-01.dat", song_of_notes(60));
        std::ofstream(file("comspec")) << "#!/bin/sh\necho $$ >job\nexec /bin/sh -c \"$2\"\n";
        chmod(file("comspec").c_str(), 0755);
        write_script("run-menu", SONGMENU_PATH, "");
        session_.type("COMSPEC=./comspec sh run-menu");
        tune.menu = started();
        EXPECT_TRUE(eventually([&] { return shows_the_list(session_); })) << session_.screen();
        session_.keys("c");
        EXPECT_TRUE(eventually([&] { return !read_text_file(file("job")).empty(); }));
        std::string job = read_text_file(file("job"));
        tune.job = job.empty() ? 0 : std::stoi(job);
        EXPECT_TRUE(
            eventually([&] { return has_process(processes_in_group(tune.job), "tunbox"); }));
        return tune;
    }

    // Ctrl-Z stops the player and the menu, and gives the terminal back as it was.
    void stop(const TuneUnderMenu &tune) {
        session_.keys("C-z");
        EXPECT_TRUE(eventually([&] {
            std::vector<ProcessInfo> player = processes_in_group(tune.job);
            bool all_stopped = !player.empty();
            for (const ProcessInfo &p : player)
                all_stopped = all_stopped && p.state == 'T';
            return all_stopped && process_state(tune.menu) == 'T';
        }));
        EXPECT_EQ(mode_at_the_prompt("stopped"), before());
    }

    // The player has the terminal in its own mode: Escape stops the tune, and
    // S ends the menu, which leaves the terminal as it was.
    void escape_and_leave(const TuneUnderMenu &tune) {
        EXPECT_TRUE(eventually([&] {
            return has_process(processes_in_group(tune.job), "tunbox") &&
                   process_state(tune.menu) != 'T' &&
                   session_.terminal_settings() + "\n" != before();
        }));
        session_.keys("Escape");
        ASSERT_TRUE(eventually([&] {
            return processes_in_group(tune.job).empty() && shows_the_list(session_);
        })) << session_.screen();
        EXPECT_EQ(read_text_file(file("formset.dat")), playing_text);
        session_.keys("S");
        ASSERT_TRUE(eventually([&] { return ended(); })) << session_.screen();
        EXPECT_EQ(status(), "0\n");
        EXPECT_EQ(mode_at_the_prompt("after"), before());
    }
};

// Ctrl-Z while the menu plays a tune stops the player and the menu; fg
// brings both back.
TEST_F(JobControlOfATune, CtrlZStopsPlayerAndMenuAndFgGoesOn) {
    TuneUnderMenu tune = start_a_tune();
    stop(tune);
    session_.type("fg");
    escape_and_leave(tune);
}

// bg continues the menu and its player away from the terminal; the fg that
// follows continues nothing, and the player still gets the terminal.
TEST_F(JobControlOfATune, CtrlZThenBgThenFgGivesThePlayerTheTerminal) {
    TuneUnderMenu tune = start_a_tune();
    stop(tune);
    session_.type("bg");
    ASSERT_TRUE(eventually(
        [&] { return process_state(tune.menu) != 'T' && process_state(tune.job) != 'T'; }));
    session_.type("fg");
    escape_and_leave(tune);
}

} // namespace
