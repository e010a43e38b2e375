// SPDX-License-Identifier: MIT
// What is playing: while the player plays, one line on the terminal's
// bottom row gives the piece's title (its first track name, else the file's
// name), the time played and the song's whole length, whether the sound is
// off, and the keys. It is drawn about once a second, the rows above it
// kept for everything else (a scroll region leaves it out), and cleared at
// the end; standard output is not touched.
//
// The line is drawn on standard error when that is a terminal, or else on
// the terminal that TUNBOX_STATUS_TERMINAL names (the menu names its own for
// the tunes it plays, whose standard error it shows itself), and only when
// the keys come from a terminal too.
//
// The song's length is the player's own: a copy of the program, started
// before the card is opened, plays the same song in fast mode with no
// outputs and tells how long it took, as the song tools time a song.
#pragma once

#include <cstdint>

namespace pc {

// At the card's first access, before its outputs are opened. Returns true
// in the copy that walks the song, whose card is to have no outputs.
bool status_line_start_walk();
// At each idle point of the console (the line is looked at every 50 ms):
// it is drawn once the timer has been taken over, and again when a second
// has passed or something changed.
void status_line_update();
// A key that the console hands the program: S switches the sound off and on.
void status_line_key(uint8_t key);
// The program ends: the line goes, and the copy that walks the song tells
// the song's length and ends here.
void status_line_end();

// Power-on for a test: no line, no walk.
void status_line_reset();

} // namespace pc
