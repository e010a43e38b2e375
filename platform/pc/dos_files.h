// The DOS file and memory services.
#pragma once

namespace pc {

// Power-on: every memory block released, no fault pending.
void dos_reset();

} // namespace pc
