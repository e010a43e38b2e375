// SPDX-License-Identifier: MIT
// Prints the menu's first screen as the terminal program draws it, for the
// browser test to hold the page to: the menu runs in process on the
// emulated PC, and at its first keyboard poll each of the 25 rows is
// written as 80 attributes in hex, a tab and the row's text. S then ends
// the menu.
#include <cstdio>

#include "menu/menu.h"
#include "platform/emulated_pc/cp437.h"
#include "platform/emulated_pc/emulated_pc.h"

int main() {
    pc::machine_reset();
    bool dumped = false;
    pc::keyboard_on_poll([&] {
        if (dumped) return;
        dumped = true;
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column)
                printf("%02x", pc::screen_cell(row, column).attribute);
            putchar('\t');
            for (int column = 1; column <= 80; ++column) {
                char bytes[4];
                fwrite(bytes, 1, pc::cp437_to_utf8(pc::screen_cell(row, column).character, bytes),
                       stdout);
            }
            putchar('\n');
        }
        pc::place_key(pc::now(), 's');
    });
    songmenu_main();
    return dumped ? 0 : 1;
}
