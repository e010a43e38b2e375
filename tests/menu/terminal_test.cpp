// SPDX-License-Identifier: MIT
// The songmenu program in a real terminal (tmux): its screen, the terminal's
// keys, the terminal handed to the child and back, and the terminal as it
// was after the end.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "menu_fixture.h"
#include "player/player_texts.h"
#include "support/processes.h"
#include "support/tmux_session.h"

namespace {

// Whether any process has `parent` as its parent.
bool has_children(pid_t parent) {
    DIR *proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (dirent *entry = readdir(proc)) {
        std::string stat = read_text_file(std::string("/proc/") + entry->d_name + "/stat");
        size_t close_paren = stat.rfind(')');
        if (close_paren == std::string::npos) continue;
        std::istringstream fields(stat.substr(close_paren + 2));
        std::string state;
        long ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

// The smallest song file: a header and one track that ends at once.
void write_song(const std::string &path) {
    const unsigned char song[] = {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                  0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(song), sizeof song);
}

class MenuTerminal : public MenuTest {
  protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        MenuTest::SetUp();
    }

    std::string tmux(const std::vector<std::string> &arguments) {
        return tmux_session.tmux(arguments);
    }

    // Starts a shell in an 80x25 terminal (or one of `rows` rows) and types
    // a script there that notes the terminal's settings, runs songmenu and
    // notes them again.
    void start_menu(const std::string &environment, int rows = 25,
                    const std::string &program = SONGMENU_PATH) {
        std::ofstream(folder + "/run-menu") << environment << "\n"
                                            << "stty -g >before\n"
                                               "sh -c 'echo $$ >menu.pid; exec \"$0\"' '"
                                            << program
                                            << "'\n"
                                               "echo \"status $?\"\n"
                                               "stty -g >after\n";
        tmux_session.start(folder, "env PS1='$ ' sh", 80, rows);
        ASSERT_TRUE(eventually([&] { return row(1).rfind("$", 0) == 0; })) << screen();
        tmux({"send-keys", "-l", "sh run-menu"});
        tmux({"send-keys", "Enter"});
        ASSERT_TRUE(eventually([&] { return prompt_is("Kies een letter"); })) << screen();
        menu = std::stoi(read_text_file(folder + "/menu.pid"));
    }

    std::string screen() { return tmux_session.screen(); }
    std::string row(int number) { return tmux_session.row(number); }

    // Row 22 as the terminal shows it, trailing blanks left off as tmux does.
    bool prompt_is(std::string text) {
        while (text.back() == ' ')
            text.pop_back();
        return row(22) == std::string(13, ' ') + text;
    }

    bool menu_alone() { return !has_children(menu); }

    // The menu has ended and the script has noted the terminal again.
    void expect_clean_end() {
        ASSERT_TRUE(eventually([&] { return !read_text_file(folder + "/after").empty(); }))
            << screen();
        EXPECT_EQ(row(1), "Dit programma is gemaakt door de tunbox-ploeg.");
        EXPECT_EQ(row(2), "Utrecht, 22 december 2026");
        EXPECT_EQ(row(3), "Tel. 01632 960 483");
        EXPECT_EQ(row(4), "status 0");
        EXPECT_TRUE(eventually([&] { return row(5) == "$"; })) << screen();
        EXPECT_EQ(read_text_file(folder + "/after"), read_text_file(folder + "/before"));
        // The colours end with the text: the rest of each row, and the rows
        // below, are in the terminal's own colours, not black.
        std::string credit = tmux({"capture-pane", "-p", "-e", "-S", "0", "-E", "0"});
        EXPECT_EQ(credit.substr(credit.find("ploeg.")), "ploeg.\033[39m\033[49m\n");
        EXPECT_EQ(tmux({"capture-pane", "-p", "-e", "-S", "9", "-E", "23"}), std::string(15, '\n'));
    }

    TmuxSession tmux_session;
    pid_t menu = 0;
};

TEST_F(MenuTerminal, PlaysATuneWithThePlayerAndEndsWithTheCredits) {
    write_song(folder + "/form-03.dat");
    start_menu("unset COMSPEC\nexport TUNBOX_OUTPUT=none");
    EXPECT_EQ(row(4), std::string(18, ' ') + "ADLIB / SOUNDBLASTER   MOVIE  &  TV   SONGS");
    EXPECT_EQ(row(19), std::string(19, ' ') + "M - Theme from 'Exodus'           S - STOP");
    // The prompt in black on light grey.
    EXPECT_NE(tmux({"capture-pane", "-p", "-e", "-S", "21", "-E", "21"})
                  .find("\033[30m\033[47mKies een letter"),
              std::string::npos);

    tmux({"send-keys", "a"});
    EXPECT_TRUE(eventually([&] {
        return access((folder + "/formset.dat").c_str(), F_OK) == 0 && menu_alone() &&
               prompt_is("Kies een letter");
    })) << screen();
    tmux({"send-keys", "S"});
    expect_clean_end();
}

// The whole system as a user meets it, in the folder of the song files:
// a tune plays in real time (SDL's disk driver stands in for a sound device,
// and a VGM capture shows what reached the chip) until Escape stops it.
TEST_F(MenuTerminal, PlaysASongFileInRealTimeUntilEscape) {
    std::ifstream song(SONGS_DIR "/form-03.dat", std::ios::binary);
    if (!song) GTEST_SKIP() << "no song files";
    std::ofstream(folder + "/form-03.dat", std::ios::binary) << song.rdbuf();
    start_menu("unset COMSPEC\nexport SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null\n"
               "export TUNBOX_OUTPUT=sound,vgm:" +
               folder + "/capture.vgm");

    tmux({"send-keys", "a"});
    // While the tune plays the prompt asks for Escape. (The player's standard
    // output reaches formset.dat when it ends: it is buffered.)
    EXPECT_TRUE(eventually([&] { return prompt_is("Druk op Escape ") && has_children(menu); }))
        << screen();
    // Let it play for a moment: the player is paced by the sound device.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(has_children(menu)) << "the tune ended at once: not paced in real time";
    tmux({"send-keys", "Escape"});
    EXPECT_TRUE(eventually([&] { return menu_alone() && prompt_is("Kies een letter"); }))
        << screen();
    // Stopped by Escape: the start text and no end text.
    EXPECT_EQ(read_text_file(folder + "/formset.dat"), playing_text);
    std::string capture = read_text_file(folder + "/capture.vgm");
    EXPECT_EQ(capture.rfind("Vgm ", 0), 0u);
    EXPECT_GT(capture.size(), 0x80u + 3 * 409);
    tmux({"send-keys", "S"});
    expect_clean_end();
}

TEST_F(MenuTerminal, TerminalKeysAndTheChildsTurnAtTheTerminal) {
    // The interpreter notes the terminal's settings, then runs until told.
    write_interpreter(
        recorder,
        "printf 'stty %s\\n' \"$(stty -g)\" >>\"$0.log\"\n"
        "i=0; while [ ! -e \"$0.go\" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done");
    start_menu("COMSPEC='" + recorder + "'\nexport COMSPEC");
    // Undecoded, these would give letters of the table (Up is ESC [ A, F4 ESC O S,
    // Alt-A ESC a).
    tmux({"send-keys", "Up",  "Down", "Left", "Right",  "Home", "End", "PPage", "NPage", "IC",
          "DC",        "F1",  "F2",   "F3",   "F4",     "F5",   "F6",  "F7",    "F8",    "F9",
          "F10",       "F11", "F12",  "BTab", "Escape", "M-a",  "M-C", "M-s"});
    tmux({"send-keys", "b"});
    ASSERT_TRUE(eventually([&] { return !calls().empty() && !calls().back().terminal.empty(); }));

    std::vector<RecordedCall> given = calls();
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].arguments,
              (std::vector<std::string>{"/C", "tunbox form-06.dat >formset.dat"}));
    // The child has the terminal in its normal mode, the cursor below the prompt.
    EXPECT_EQ(given[0].terminal + "\n", read_text_file(folder + "/before"));
    EXPECT_TRUE(prompt_is("Druk op Escape ")) << screen();
    EXPECT_EQ(tmux({"display-message", "-p", "#{cursor_y} #{cursor_x}"}), "22 0\n");

    std::ofstream(recorder + ".go") << "";
    EXPECT_TRUE(eventually([&] { return menu_alone() && prompt_is("Kies een letter"); }))
        << screen();
    tmux({"send-keys", "s"});
    expect_clean_end();
    EXPECT_EQ(calls().size(), 1u);
}

// An interpreter that cannot be started: the child had taken the terminal's
// foreground before it failed, and the menu takes it back, so that its last
// key comes and the terminal is left as it was.
TEST_F(MenuTerminal, AnInterpreterThatCannotStartLeavesTheTerminalToTheMenu) {
    start_menu("COMSPEC=./no-such-interpreter\nexport COMSPEC");
    tmux({"send-keys", "a"});
    ASSERT_TRUE(eventually([&] {
        return screen().find("Illegal function call\nHit any key to return to system") !=
               std::string::npos;
    })) << screen();
    // Keys during the pause before the last one are dropped: one is sent
    // until the menu has taken it.
    bool ended = eventually([&] {
        tmux({"send-keys", "x"});
        return !read_text_file(folder + "/after").empty();
    });
    if (!ended) kill(menu, SIGKILL);
    ASSERT_TRUE(ended) << screen();
    EXPECT_NE(screen().find("status 1"), std::string::npos) << screen();
    EXPECT_EQ(read_text_file(folder + "/after"), read_text_file(folder + "/before"));
}

// The terminal closes while a tune plays: the hangup reaches the shell and
// the tune, whose job has the foreground, but not the menu, which ends all
// the same once it finds its terminal gone, rather than wait for keys for
// ever.
TEST_F(MenuTerminal, EndsWhenItsTerminalClosesDuringATune) {
    write_interpreter(recorder, "while [ ! -e \"$0.go\" ]; do sleep 0.01; done");
    start_menu("COMSPEC='" + recorder + "'\nexport COMSPEC");
    tmux({"send-keys", "c"});
    ASSERT_TRUE(eventually([&] { return calls().size() == 1 && has_children(menu); }));
    tmux({"kill-server"});
    bool ended = eventually([&] {
        char state = process_state(menu);
        return state == 0 || state == 'Z';
    });
    EXPECT_TRUE(ended);
    if (!ended) kill(menu, SIGKILL);
}

// The piece that a tune plays, under the menu's title for it: the player's
// status line on the terminal's bottom row (the 24th here), below the
// menu's cells, and gone when the tune ends.
TEST_F(MenuTerminal, ShowsThePiecePlayingOnTheBottomRow) {
    std::filesystem::copy_file(SONGS_DIR "/form-01.dat", folder + "/form-01.dat");
    start_menu("unset COMSPEC\nexport TUNBOX_OUTPUT=sound SDL_AUDIODRIVER=disk "
               "SDL_DISKAUDIOFILE=/dev/null",
               24);
    tmux({"send-keys", "c"});
    EXPECT_TRUE(eventually([&] {
        return row(24).rfind("The Entertainer (Scott Joplin, 1902)  0:0", 0) == 0 &&
               row(24).find("Esc: stop  S: sound off") != std::string::npos;
    })) << screen();
    EXPECT_TRUE(prompt_is("Druk op Escape "));
    EXPECT_EQ(row(4), std::string(18, ' ') + "ADLIB / SOUNDBLASTER   MOVIE  &  TV   SONGS");
    EXPECT_EQ(row(19), std::string(19, ' ') + "M - Theme from 'Exodus'           S - STOP");
    tmux({"send-keys", "Escape"});
    EXPECT_TRUE(eventually([&] {
        return menu_alone() && prompt_is("Kies een letter") && row(24).empty();
    })) << screen();
    tmux({"send-keys", "S"});
    expect_clean_end();
}

// The terminal changes its size while a tune plays (the player has the
// terminal, and alone hears of the change): too small, the notice shows at
// once; large enough again, the whole menu is drawn again with the status
// line below it, and nothing of the smaller terminal stays.
TEST_F(MenuTerminal, ATerminalResizedDuringATuneShowsTheNoticeAndThenTheMenu) {
    std::filesystem::copy_file(SONGS_DIR "/form-01.dat", folder + "/form-01.dat");
    start_menu("unset COMSPEC\nexport TUNBOX_OUTPUT=sound SDL_AUDIODRIVER=disk "
               "SDL_DISKAUDIOFILE=/dev/null");
    tmux({"send-keys", "c"});
    ASSERT_TRUE(eventually([&] { return row(25).rfind("The Entertainer", 0) == 0; })) << screen();
    tmux({"resize-window", "-x", "60", "-y", "20"});
    EXPECT_TRUE(eventually([&] {
        return row(1) == "The menu needs a terminal of 80 by 24." &&
               row(2) == "This one is 60 by 20: make it larger.";
    })) << screen();
    EXPECT_TRUE(has_children(menu));
    tmux({"resize-window", "-x", "80", "-y", "25"});
    EXPECT_TRUE(eventually([&] {
        return row(4) == std::string(18, ' ') + "ADLIB / SOUNDBLASTER   MOVIE  &  TV   SONGS" &&
               row(19) == std::string(19, ' ') + "M - Theme from 'Exodus'           S - STOP" &&
               row(20).empty() && row(1).find("The menu needs") == std::string::npos &&
               prompt_is("Druk op Escape ") && row(25).rfind("The Entertainer", 0) == 0;
    })) << screen();
    for (int number = 1; number <= 24; ++number)
        EXPECT_EQ(row(number).find("The Entertainer"), std::string::npos) << screen();
    tmux({"send-keys", "Escape"});
    EXPECT_TRUE(eventually([&] { return menu_alone() && prompt_is("Kies een letter"); }))
        << screen();
    tmux({"send-keys", "S"});
    expect_clean_end();
}

// Keys typed ahead: the menu reads only the key it acts on, so that the
// keys after it reach the player (here an S, which switches the sound off,
// where the menu would have ended after the tune).
TEST_F(MenuTerminal, KeysTypedAheadOfATuneGoToThePlayer) {
    std::ifstream song(SONGS_DIR "/form-01.dat", std::ios::binary);
    if (!song) GTEST_SKIP() << "no song files";
    std::ofstream(folder + "/form-01.dat", std::ios::binary) << song.rdbuf();
    start_menu("unset COMSPEC\nexport SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null\n"
               "export TUNBOX_OUTPUT=sound");
    tmux({"send-keys", "c", "s"});
    ASSERT_TRUE(eventually([&] { return prompt_is("Druk op Escape ") && has_children(menu); }))
        << screen();
    tmux({"send-keys", "Escape"});
    EXPECT_TRUE(eventually([&] { return menu_alone() && prompt_is("Kies een letter"); }))
        << screen();
    EXPECT_EQ(read_text_file(folder + "/formset.dat"), playing_text);
    tmux({"send-keys", "S"});
    expect_clean_end();
}

// Keys that the child left unread when it ended were typed for it: the menu
// drops them instead of playing three more tunes.
TEST_F(MenuTerminal, KeysStillWaitingWhenATuneEndsAreDropped) {
    write_interpreter(recorder, "while [ ! -e \"$0.go\" ]; do sleep 0.01; done");
    start_menu("COMSPEC='" + recorder + "'\nexport COMSPEC");
    tmux({"send-keys", "c"});
    ASSERT_TRUE(eventually([&] { return calls().size() == 1; }));
    tmux({"send-keys", "c", "c", "c"});
    std::ofstream(recorder + ".go") << "";
    EXPECT_TRUE(eventually([&] { return menu_alone() && prompt_is("Kies een letter"); }))
        << screen();
    tmux({"send-keys", "S"});
    expect_clean_end();
    EXPECT_EQ(calls().size(), 1u);
}

// A menu that cannot play says so on its screen when it starts, below the
// prompt, each notice whole in the two rows of an 80 by 24 terminal; a row
// that the terminal lacked appears when it grows. What the player or the
// interpreter says when a tune fails stays there, readable in those two rows,
// after the list is drawn again.
struct CannotPlay {
    const char *name;
    std::string environment;
    bool alone;                  // songmenu copied away from tunbox
    std::string notice;          // rows 23 and 24 at the start ("..." stands for any text)
    std::string third_row;       // row 25 once the terminal has it (its start)
    std::string key;             // a tune
    std::string said;            // below the prompt after it
    std::vector<int> songs = {}; // the song files in the menu's folder
};

void PrintTo(const CannotPlay &c, std::ostream *os) { *os << c.name; }

// Whether `text` holds `pattern`, whose "..." stands for any text.
bool holds(const std::string &text, const std::string &pattern) {
    size_t gap = pattern.find("...");
    size_t at = text.find(pattern.substr(0, gap));
    if (gap == std::string::npos || at == std::string::npos) return at != std::string::npos;
    return text.find(pattern.substr(gap + 3), at + gap) != std::string::npos;
}

class MenuCannotPlay : public MenuTerminal, public testing::WithParamInterface<CannotPlay> {};

TEST_P(MenuCannotPlay, SaysWhyOnItsScreen) {
    const CannotPlay &c = GetParam();
    std::string program = SONGMENU_PATH;
    if (c.alone) {
        program = folder + "/alone/songmenu";
        mkdir((folder + "/alone").c_str(), 0755);
        std::filesystem::copy_file(SONGMENU_PATH, program);
        chmod(program.c_str(), 0755);
    }
    for (int number : c.songs) {
        char name[16];
        snprintf(name, sizeof name, "/form-%02d.dat", number);
        std::filesystem::copy_file(SONGS_DIR + std::string(name), folder + name);
    }
    int rows = 24;
    start_menu(c.environment, rows, program);
    // The rows as one text: a line wraps at a blank, or fills its row.
    auto below_prompt = [&] {
        std::string text, last;
        for (int number = 23; number <= rows; ++number) {
            text += (number == 23 || last.size() == 80 ? "" : " ") + row(number);
            last = row(number);
        }
        return text;
    };
    EXPECT_TRUE(eventually([&] { return holds(below_prompt(), c.notice); })) << screen();
    EXPECT_EQ(below_prompt().rfind(c.notice.substr(0, c.notice.find("...")), 0), 0u) << screen();

    rows = 25;
    tmux({"resize-window", "-y", "25"});
    EXPECT_TRUE(eventually([&] {
        return c.third_row.empty() ? screen().find("Kies een letter") != std::string::npos &&
                                         row(25).empty() && holds(below_prompt(), c.notice)
                                   : row(25).rfind(c.third_row, 0) == 0;
    })) << screen();
    rows = 24;
    tmux({"resize-window", "-y", "24"});
    EXPECT_TRUE(eventually([&] { return row(25).empty() && holds(below_prompt(), c.notice); }))
        << screen();

    tmux({"send-keys", c.key});
    EXPECT_TRUE(eventually([&] {
        return menu_alone() && prompt_is("Kies een letter") && holds(below_prompt(), c.said);
    })) << screen();
    // A cause is told once: the player does not repeat the menu's notice.
    EXPECT_EQ(below_prompt().find("FM card: "), std::string::npos) << screen();
    // The list is whole above it.
    EXPECT_EQ(row(19), std::string(19, ' ') + "M - Theme from 'Exodus'           S - STOP");
    EXPECT_EQ(row(20), "");
    tmux({"send-keys", "S"});
    expect_clean_end();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuCannotPlay,
    testing::Values(
        CannotPlay{"NoSongFiles", "unset COMSPEC; export TUNBOX_OUTPUT=none", false,
                   "No song files: start songmenu in the folder of form-01.dat to form-13.dat.", "",
                   "a", "tunbox: form-03.dat: no such file"},
        CannotPlay{"NoSoundDevice",
                   "unset COMSPEC; export TUNBOX_OUTPUT=sound SDL_AUDIODRIVER=none-such "
                   "TUNBOX_SONG_FOLDER='" SONGS_DIR "'",
                   false,
                   "No sound: no sound device could be opened (...); choose another with "
                   "TUNBOX_OUTPUT (see tunbox --help).",
                   "", "c", ""},
        // Three notices: the third row shows the start of the last.
        CannotPlay{"NoPlayer",
                   "unset COMSPEC; export TUNBOX_OUTPUT=sound SDL_AUDIODRIVER=none-such", true,
                   "No player: tunbox is not beside songmenu or on PATH; install the two "
                   "together. No song files: start songmenu in the folder of form-01.dat to "
                   "form-13.dat.",
                   "No sound: no sound device could be opened (", "c", "tunbox: not found"},
        CannotPlay{"SomeSongFiles",
                   "unset COMSPEC; export TUNBOX_OUTPUT=none",
                   false,
                   "Missing song files: form-01.dat, form-02.dat, form-04.dat, form-05.dat, "
                   "form-11.dat to form-13.dat.",
                   "",
                   "a",
                   "",
                   {3, 6, 7, 8, 9, 10}}),
    [](const testing::TestParamInfo<CannotPlay> &p) { return std::string(p.param.name); });

// A terminal on which the menu could never show its screen or take a key:
// the menu says why and ends, instead of waiting for ever.
TEST_F(MenuTerminal, RefusesATerminalThatCannotServeIt) {
    struct Refusal {
        const char *name;
        int columns, rows;
        const char *before; // shell words before the program
        const char *after;  // and after it
        const char *reason;
    };
    const Refusal refusals[] = {
        {"narrow", 79, 25, "", "",
         "the terminal is 79 columns by 25 rows; the menu needs at least 80 by 24"},
        {"low", 80, 23, "", "",
         "the terminal is 80 columns by 23 rows; the menu needs at least 80 by 24"},
        {"dumb", 80, 25, "TERM=dumb", "",
         "the terminal cannot place its cursor (TERM is unset or dumb); the menu needs one that "
         "can, "
         "such as xterm or linux"},
        {"no type", 80, 25, "env -u TERM", "",
         "the terminal cannot place its cursor (TERM is unset or dumb); the menu needs one that "
         "can, "
         "such as xterm or linux"},
        {"input", 80, 25, "", "</dev/null",
         "standard input is not a terminal; the menu takes its keys from one"},
        {"output", 80, 25, "", ">/dev/null",
         "standard output is not a terminal; the menu draws its screen there"},
        {"no controlling terminal", 80, 25, "setsid -w", "",
         "the terminal is not the menu's controlling terminal (was it started in a session of "
         "its own, as setsid does?); the menu takes its keys from that one"},
    };
    int session = 0;
    for (const Refusal &refusal : refusals) {
        unlink((folder + "/status").c_str());
        tmux({"new-session", "-d", "-s", std::to_string(++session), "-x",
              std::to_string(refusal.columns), "-y", std::to_string(refusal.rows), "-c", folder,
              std::string(refusal.before) + " '" SONGMENU_PATH "' " + refusal.after +
                  " 2>refusal; echo $? >status; sleep 10"});
        ASSERT_TRUE(eventually([&] { return !read_text_file(folder + "/status").empty(); }))
            << refusal.name;
        EXPECT_EQ(read_text_file(folder + "/status"), "2\n") << refusal.name;
        EXPECT_EQ(read_text_file(folder + "/refusal"),
                  std::string("songmenu: ") + refusal.reason + ".\n")
            << refusal.name;
    }
}

} // namespace
