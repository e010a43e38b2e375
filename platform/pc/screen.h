// The PC's colour text screen: an array of 80 by 25 cells (character and
// attribute byte, foreground | background << 4) with a cursor, behind
// clear_screen, move_cursor, set_colours, write_text and write_line. When
// standard output is a terminal the array is drawn there with ANSI escape
// sequences, characters mapped from code page 437 to UTF-8; otherwise only
// the array is kept.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;

// The UTF-8 bytes that show a code page 437 character (at most 3, plus a
// terminating 0); returns their count.
int cp437_to_utf8(uint8_t character, char out[4]);

// A child program is about to use the terminal: everything drawn is
// flushed and the terminal cursor stands at the screen's cursor.
void screen_hand_over();
// The child has ended: the terminal shows the whole array again.
void screen_take_back();
// Draws the whole array again if the terminal changed its size.
void screen_redraw_if_resized();

void screen_reset();

} // namespace pc
