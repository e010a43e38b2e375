// SPDX-License-Identifier: MIT
// The text screen's display in the page: where the terminal platform draws
// the changed cells with escape sequences, the page is told that the screen
// changed and reads all of its cells again (2,000 of them, a trifle). The
// page is always 80 by 25, so nothing is ever handed over or resized.
#include <emscripten.h>

#include <string>

#include "platform/emulated_pc/cp437.h"
#include "platform/emulated_pc/screen.h"
#include "platform/emulated_pc/screen_display.h"

namespace {

EM_JS(void, tell_page_screen_changed, (), {
    if (Module.screenChanged) Module.screenChanged();
});

} // namespace

namespace pc {

void display_attach() {}
void display_changed(int, int, int) {}
void display_changed_all() {}
void display_cleared() {}
void display_present() { tell_page_screen_changed(); }
int display_rows() { return screen_rows; }
void display_reset() {}
void screen_hand_over() {}
void screen_take_back() {}
void screen_redraw_if_resized() {}

} // namespace pc

// One cell for the page: its character (code page 437) in the low byte, its
// attribute in the next.
extern "C" EMSCRIPTEN_KEEPALIVE int web_screen_cell(int row, int column) {
    const pc::Cell &cell = pc::screen_at(row, column);
    return cell.character | cell.attribute << 8;
}

// One row's characters as UTF-8 text, as the terminal shows them.
extern "C" EMSCRIPTEN_KEEPALIVE const char *web_screen_row_text(int row) {
    static std::string text;
    text.clear();
    for (int column = 1; column <= pc::screen_columns; ++column) {
        char bytes[4];
        text.append(bytes, pc::cp437_to_utf8(pc::screen_at(row, column).character, bytes));
    }
    return text.c_str();
}
