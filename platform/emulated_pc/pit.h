// SPDX-License-Identifier: MIT
// Interval timer channel 0 (ports 0x40, 0x43), as far as the PC uses it:
// a count (0 stands for 65536) and the time of its last programming. It
// raises IRQ 0 every count clocks from then on, the first edge one period
// after programming.
#pragma once

#include <cstdint>

namespace pc {

void pit_write(uint16_t port, uint8_t value);
uint8_t pit_read(uint16_t port);

// The time of the next edge. It is looked at on every port access, so the
// look is inline.
inline uint64_t pit_next_edge_time = 65536;
inline uint64_t pit_next_edge() { return pit_next_edge_time; }

// Raises IRQ 0 for the edges reached by `now`, which are due.
void pit_edges_reached(uint64_t now);
// Raises IRQ 0 for every edge reached by now (edges while a request is
// pending are lost, as on the PC).
inline void pit_sync(uint64_t now) {
    if (now >= pit_next_edge_time) pit_edges_reached(now);
}
// The period in clocks (1 to 65536) now in force.
uint32_t pit_period();

void pit_reset();

} // namespace pc
