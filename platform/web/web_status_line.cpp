// SPDX-License-Identifier: MIT
// The player's status line in the page: the page draws the title, the time
// and the progress below the screen itself, from the song the module plays,
// so the player's own line (drawn on the terminal, with a copy of the player
// walking the song for its length) has nothing to do here.
#include "platform/features/status_line.h"

namespace pc {

bool status_line_start_walk() { return false; }
void status_line_update() {}
void status_line_key(uint8_t) {}
void status_line_end() {}
void status_line_reset() {}

} // namespace pc
