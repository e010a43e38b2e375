// SPDX-License-Identifier: MIT
// The terminal that shows the PC's screen: when standard output is a
// terminal, the array of cells is drawn there with ANSI escape sequences,
// characters mapped from code page 437 to UTF-8.
//
// A terminal of 80 columns and 24 rows or more shows the screen from its
// top left cell; on 24 rows the 25th, which the menu leaves empty, is not
// shown. A smaller terminal shows a short notice in its place until it is
// large enough again. A program refuses at its first screen operation a
// standard input or output that is not a terminal, a terminal that cannot
// place its cursor (TERM unset or dumb), and one too small for the screen:
// it could never show the screen nor take its keys.
#pragma once

namespace pc {

// At every screen operation: the first one of a program checks the
// terminal (and ends the program when it cannot serve), then the drawing begins.
void display_attach();
// Cells changed since the last drawing: the columns [first, last] of a row.
void display_changed(int row, int first, int last);
void display_changed_all();
// The screen was blanked: nothing that the terminal showed beside it stays.
void display_cleared();
// Draws every changed cell, then puts the terminal cursor on the screen's.
void display_present();
// The rows of the screen that the terminal shows: 25, or 24 on a terminal
// of 24 rows.
int display_rows();

// Power-on for tests: nothing drawn, and the menu run by a test checks no
// terminal.
void display_reset();

} // namespace pc
