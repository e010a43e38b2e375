// SPDX-License-Identifier: MIT
// The host terminal on standard input: raw mode while a program reads keys,
// restored on every way out and before every stop (Ctrl-Z), taken again when
// the program is continued. Keys come only from the program's controlling
// terminal while the program is in the foreground; when standard input is
// not a terminal, no key ever comes. A key is read only when the program
// looks for one, so that keys typed ahead stay for whoever reads next. The
// escape sequences of cursor and function keys arrive as a character 0
// followed by the PC scan code.
#pragma once

#include <cstdint>

namespace pc {

// Whether the terminal is the program's to use now: its controlling
// terminal, with the program in the foreground.
bool terminal_in_foreground();

// Whether standard input is a terminal at all: when it is not, no key can
// ever come from it, and nothing need be looked at.
bool terminal_present();
bool terminal_key_waiting();
uint8_t terminal_take_key();
// The descriptor on which the terminal's next byte can be waited for, or -1
// when no key can come from it now.
int terminal_wait_fd();
// The wall-clock time (in milliseconds) at which a lone Escape received
// becomes a key, when nothing else follows it; no_key_due when none waits.
inline constexpr uint64_t no_key_due = UINT64_MAX;
uint64_t terminal_key_due_ms();
void terminal_restore();
// A child program gets the terminal in its normal mode while it runs; then
// raw mode comes back (when it was on), and the keys still waiting, typed
// for the child, are dropped.
void terminal_hand_over();
void terminal_take_back();

} // namespace pc
