// SPDX-License-Identifier: MIT
// The menu's loop: its screens, the keys of the song table, the keys that
// are not in it, the credits and the end on a failure to start the
// interpreter.
#include <cerrno>

#include "menu/menu.h"
#include "menu_fixture.h"

namespace {

const std::string waiting_prompt = "Kies een letter";
const std::string acknowledged_prompt = "Druk op Escape ";

ScreenImage list_with_prompt(const std::string &prompt) {
    ScreenImage image = list_screen();
    image.put(22, 14, prompt, 0x70);
    return image;
}

class MenuScreen : public MenuTest {};

TEST_F(MenuScreen, FirstWaitShowsTheListAndThePromptAndNothingElse) {
    bool seen = false;
    ScreenImage first;
    pc::ScreenPosition cursor{};
    pc::keyboard_on_poll([&] {
        if (seen) return;
        seen = true;
        first = ScreenImage::current();
        cursor = pc::screen_cursor();
    });
    press({"s"});
    EXPECT_EQ(songmenu_main(), 0);
    ASSERT_TRUE(seen);
    EXPECT_EQ(differences(list_with_prompt(waiting_prompt), first), "");
    // Below the prompt: where a child program's text would begin.
    EXPECT_EQ(cursor, (pc::ScreenPosition{23, 1}));
}

// Keys that are not in the table: among them keys of two characters whose
// scan code is the code of a table letter (F7 is 0x41 'A', Delete 0x53 'S',
// Up 0x48 'H', Ctrl-Left 0x73 's', Alt-M 0x32 and Right 0x4D 'M').
TEST_F(MenuScreen, KeysOutsideTheTableOnlyPromptAgain) {
    int polls_after_damage = 0;
    std::string failure;
    pc::keyboard_on_poll([&] {
        if (polls_after_damage++ == 0) {
            // A mark inside a list line: a list drawn again would cover it.
            move_cursor(10, 20);
            write_text("#");
            return;
        }
        ScreenImage expected = list_with_prompt(waiting_prompt);
        expected.put(10, 20, "#", 0x07);
        std::string d = differences(expected, ScreenImage::current());
        if (failure.empty() && !d.empty()) failure = "at " + std::to_string(pc::now()) + ":\n" + d;
    });
    uint64_t last = press({"n",
                           "r",
                           "t",
                           "z",
                           "N",
                           "T",
                           "Z",
                           "0",
                           "9",
                           " ",
                           "\r",
                           "\x1b",
                           "\x08",
                           "\x03",
                           "\xe9",
                           scan_key(0x3B),
                           scan_key(0x41),
                           scan_key(0x53),
                           scan_key(0x48),
                           scan_key(0x73),
                           scan_key(0x32),
                           scan_key(0x4D),
                           scan_key(0x86),
                           "s"});
    EXPECT_EQ(songmenu_main(), 0);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(calls().empty());
    // Only the last key, the real "s", ended the menu.
    EXPECT_GE(pc::now(), last);
}

TEST_F(MenuScreen, AfterATuneTheListIsWrittenAgainOverWhatStays) {
    bool damaged = false, taken = false;
    ScreenImage after_tune;
    uint64_t tune_key = pc::now() + 10 * millisecond;
    pc::keyboard_on_poll([&] {
        if (!damaged) {
            damaged = true;
            // What a child might have left: text outside the list's cells,
            // and a character over a list line.
            move_cursor(2, 5);
            write_text("left on the screen");
            move_cursor(7, 70);
            write_text("#");
            move_cursor(21, 1);
            write_text("Adlib board not found!");
            move_cursor(12, 25);
            write_text("XYZ");
            return;
        }
        if (!taken && pc::now() > tune_key) {
            taken = true;
            after_tune = ScreenImage::current();
        }
    });
    press({"b", "s"});
    EXPECT_EQ(songmenu_main(), 0);
    ASSERT_TRUE(taken);
    ScreenImage expected = list_with_prompt(waiting_prompt);
    expected.put(2, 5, "left on the screen", 0x07);
    expected.put(7, 70, "#", 0x07);
    expected.put(21, 1, "Adlib board not found!", 0x07);
    EXPECT_EQ(differences(expected, after_tune), "");
    EXPECT_EQ(calls().size(), 1u);
}

class MenuSongs : public MenuTest {};

TEST_F(MenuSongs, EachLetterInEitherCaseRunsItsCommandLine) {
    const char *file_of_letter[13] = {"03", "06", "01", "05", "02", "04", "07",
                                      "10", "08", "09", "12", "11", "13"};
    std::vector<std::vector<std::string>> expected;
    uint64_t at = pc::now();
    for (int i = 0; i < 13; ++i) {
        std::string command = std::string("tunbox form-") + file_of_letter[i] + ".dat >formset.dat";
        ASSERT_EQ(command.size(), 31u);
        for (char letter : {static_cast<char>('a' + i), static_cast<char>('A' + i)}) {
            pc::place_key(at += 10 * millisecond, static_cast<uint8_t>(letter));
            expected.push_back({"/C", command});
        }
    }
    // The same tune again runs the same command again.
    pc::place_key(at += 10 * millisecond, 'c');
    expected.push_back({"/C", "tunbox form-01.dat >formset.dat"});
    pc::place_key(at += 10 * millisecond, 'S');

    EXPECT_EQ(songmenu_main(), 0);
    std::vector<std::vector<std::string>> given;
    for (const RecordedCall &call : calls())
        given.push_back(call.arguments);
    EXPECT_EQ(given, expected);
}

class MenuCredits : public MenuTest, public testing::WithParamInterface<const char *> {};

TEST_P(MenuCredits, ClearTheScreenWriteThreeLinesAndEndWithStatusZero) {
    press({"x", GetParam()});
    EXPECT_EQ(songmenu_main(), 0);
    ScreenImage expected = ScreenImage::blank();
    const std::string name_line = "Dit programma is gemaakt door de tunbox-ploeg.";
    EXPECT_EQ(name_line.size(), 46u);
    expected.put(1, 1, name_line, 0x07);
    expected.put(2, 1, "Utrecht, 22 december 2026", 0x07);
    expected.put(3, 1, "Tel. 01632 960 483", 0x07);
    EXPECT_EQ(differences(expected, ScreenImage::current()), "");
    EXPECT_EQ(pc::screen_cursor(), (pc::ScreenPosition{4, 1}));
    EXPECT_TRUE(calls().empty());
}

INSTANTIATE_TEST_SUITE_P(BothCases, MenuCredits, testing::Values("s", "S"));

// How starting the interpreter fails, and the message it gives.
struct StartFailure {
    const char *label;
    const char *comspec; // in the test's folder; nullptr: the recorder
    int injected_error;  // 0: none
    const char *message;
};

void PrintTo(const StartFailure &failure, std::ostream *out) { *out << failure.label; }

class MenuFailure : public MenuTest, public testing::WithParamInterface<StartFailure> {};

TEST_P(MenuFailure, MessageThenOneKeyAfterAPauseEndsTheMenu) {
    const StartFailure &failure = GetParam();
    if (failure.comspec) {
        std::string path = folder + "/" + failure.comspec;
        if (std::string(failure.comspec) == "not-executable") std::ofstream(path) << "echo\n";
        setenv("COMSPEC", path.c_str(), 1);
    }
    if (failure.injected_error) pc::command_fail_next_start(failure.injected_error);

    uint64_t start = pc::now();
    pc::place_key(start + 10 * millisecond, 'a');
    // Typed ahead and during the pause: dropped, they do not end the menu.
    pc::place_key(start + 20 * millisecond, 'x');
    pc::place_key(start + 300 * millisecond, 'y');
    uint64_t final_key = start + 1000 * millisecond;
    pc::place_key(final_key, 'q');
    pc::place_key(final_key + 10 * millisecond, 'r');

    EXPECT_EQ(songmenu_main(), 1);
    EXPECT_GE(pc::now(), final_key);
    EXPECT_LT(pc::now(), final_key + 10 * millisecond);
    ScreenImage expected = list_with_prompt(acknowledged_prompt);
    expected.put(23, 1, failure.message, 0x07);
    expected.put(24, 1, "Hit any key to return to system", 0x07);
    EXPECT_EQ(differences(expected, ScreenImage::current()), "");
    EXPECT_TRUE(calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, MenuFailure,
    testing::Values(StartFailure{"Missing", "no-such-interpreter", 0, "Illegal function call"},
                    StartFailure{"NotExecutable", "not-executable", 0, "Illegal function call"},
                    StartFailure{"NoMemory", nullptr, ENOMEM, "Out of memory"},
                    StartFailure{"NoProcess", nullptr, EAGAIN, "Out of memory"}),
    [](const testing::TestParamInfo<StartFailure> &param) { return param.param.label; });

} // namespace
