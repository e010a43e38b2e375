// SPDX-License-Identifier: MIT
// How the machine waits in real time: for at most a given time, and no
// longer than until something comes that it must see at once, so that a
// waiting program costs no processor time and still answers at once.
#pragma once

#include <cstdint>

namespace pc {

// Waits for at most `ns` nanoseconds. It ends sooner when the terminal
// sends a byte, when a lone Escape from it has waited its time (it is then
// a key), when a signal comes, or when `device_wake` (a descriptor that the
// sound device makes readable once it has played as far as the machine
// waits for; -1 for none) becomes readable, which it clears.
void host_wait(uint64_t ns, int device_wake);

} // namespace pc
