// SPDX-License-Identifier: MIT
// What a child says, as the rows below the menu's prompt show it: in the
// PC's characters, without the terminal's escape sequences, wrapped at a
// blank, and cut to the rows, the first lines kept.
#include "menu_fixture.h"
#include "platform/features/screen_messages.h"

namespace {

class ChildMessages : public MenuTest {};

TEST_F(ChildMessages, ShowInThePcsCharactersWrappedAndCutToTheRows) {
    struct Case {
        const char *name;
        std::string said;
        std::string shown; // rows 23 to 25 as message_rows_text gives them
    };
    const std::string long_words =
        "tunbox: a-song-file.dat: the quick brown fox jumps over the lazy "
        "dog while the player waits";
    const Case cases[] = {
        {"accents and box drawing", "caf\xc3\xa9 \xe2\x94\x80 \xe2\x82\xac\n",
         std::string("caf\x82 \xc4 ?\n")},
        {"escape sequences left out", "\x1b[1;31mred\x1b[0m \x1b]0;title\x07plain\n",
         "red plain\n"},
        {"tab stops", "a\tb\n", "a       b\n"},
        {"line ends of DOS and progress", "one\r\ntwo 50%\rtwo 100%\n", "one\ntwo 100%\n"},
        {"wrapped at a blank", long_words + "\n",
         "tunbox: a-song-file.dat: the quick brown fox jumps over the lazy dog while the\n"
         "player waits\n"},
        {"the first three lines kept", "1\n2\n3\n4\n", "1\n2\n3\n"},
        {"a line without its end", "no end yet", "no end yet\n"},
    };
    for (const Case &c : cases) {
        pc::messages_clear();
        pc::messages_add(c.said.data(), c.said.size());
        EXPECT_EQ(message_rows_text(), c.shown) << c.name;
    }
    // The rows above are not touched, nor is the cursor moved.
    pc::messages_clear();
    move_cursor(22, 14);
    write_text("Kies een letter");
    pc::messages_add("x\n", 2);
    EXPECT_EQ(row_text(22).substr(13, 15), "Kies een letter");
    EXPECT_EQ(pc::screen_cursor(), (pc::ScreenPosition{22, 29}));
    pc::messages_clear();
    EXPECT_EQ(message_rows_text(), "");
}

} // namespace
