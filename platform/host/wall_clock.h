// SPDX-License-Identifier: MIT
// The host's monotonic clock, for what follows real time: the pacing of a
// live run and the timeout that tells a lone Escape from a key sequence.
// Nothing inside the emulation reads it; virtual time is the machine's own.
#pragma once

#include <cstdint>

namespace pc {

// Nanoseconds since an arbitrary start, never going back.
uint64_t wall_clock_ns();
inline uint64_t wall_clock_ms() { return wall_clock_ns() / 1000000u; }

} // namespace pc
