// The host terminal on standard input: raw mode while a program reads keys,
// restored on every way out. When standard input is not a terminal, no key
// ever comes.
#pragma once

#include <cstdint>

namespace pc {

bool terminal_key_waiting();
uint8_t terminal_take_key();
void terminal_restore();

} // namespace pc
