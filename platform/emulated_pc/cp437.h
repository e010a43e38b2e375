// SPDX-License-Identifier: MIT
// Code page 437, the PC's characters, and the Unicode characters that show
// them on a terminal.
#pragma once

#include <cstdint>

namespace pc {

// The UTF-8 bytes that show a code page 437 character (at most 3, plus a
// terminating 0); returns their count. Character 0 shows as a blank.
int cp437_to_utf8(uint8_t character, char out[4]);

// The code page 437 character that shows a Unicode code point: ASCII as it
// is, the others by the table; '?' for a code point the PC has no
// character for, and for the control characters.
uint8_t cp437_of(uint32_t code_point);

} // namespace pc
