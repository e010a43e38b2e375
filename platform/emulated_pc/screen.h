// SPDX-License-Identifier: MIT
// The PC's colour text screen: an array of 80 by 25 cells (character and
// attribute byte, foreground | background << 4) with a cursor, behind
// clear_screen, move_cursor, set_colours, write_text and write_line. The
// terminal on standard output shows the array (screen_display.h); tests read
// the array itself.
#pragma once

#include <cstdint>

#include "emulated_pc.h"

namespace pc {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;

struct Cell {
    uint8_t character;
    uint8_t attribute;
};

// The cell at a 1-based row and column, both inside the screen.
const Cell &screen_at(int row, int column);
// The colours of the next write.
uint8_t screen_attribute();
// Puts a cell in place without moving the cursor (for what the machine
// itself shows beside the program's writes).
void screen_put(int row, int column, Cell cell);

// A child program is about to use the terminal: everything drawn is
// flushed and the terminal cursor stands at the screen's cursor.
void screen_hand_over();
// A look while the child has the terminal (which alone gets the signal of
// a change of size): when the size has changed, the notice shows at once on
// a terminal too small, and the whole array is drawn again on one large
// enough, over whatever the change left there.
void screen_look_while_handed_over();
// The child has ended: the terminal shows the whole array again.
void screen_take_back();
// Draws the whole array again if the terminal changed its size.
void screen_redraw_if_resized();

// The normal colours, light grey on black: a PC's text screen after power-on.
inline constexpr uint8_t power_on_attribute = 0x07;

// The array of cells, blank in the power-on colours, and the cursor.
struct Screen {
    Screen() {
        for (auto &line : cells)
            for (Cell &cell : line)
                cell = {' ', power_on_attribute};
    }
    Cell cells[screen_rows][screen_columns];
    int row = 1, column = 1; // the cursor, 1-based
    uint8_t attribute = power_on_attribute;
};

} // namespace pc
