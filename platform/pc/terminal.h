// The host terminal on standard input: raw mode while a program reads keys,
// restored on every way out. When standard input is not a terminal, no key
// ever comes. The escape sequences of cursor and function keys arrive as a
// character 0 followed by the PC scan code.
#pragma once

#include <cstdint>

namespace pc {

bool terminal_key_waiting();
uint8_t terminal_take_key();
void terminal_restore();
// A child program gets the terminal in its normal mode while it runs; then
// raw mode comes back (when it was on).
void terminal_hand_over();
void terminal_take_back();

} // namespace pc
