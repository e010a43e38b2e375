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

// Raises IRQ 0 for the edges reached by `now`, which are due (edges while
// a request is pending are lost, as on the PC). The look at the next edge,
// on every port access, is inline (pit_sync in parts.h).
void pit_edges_reached(uint64_t now);
// The period in clocks (1 to 65536) now in force.
uint32_t pit_period();

inline constexpr uint32_t pit_full_period = 65536;

// Channel 0: its period, the count being written, and its next edge.
struct Pit {
    uint32_t period = pit_full_period; // the BIOS leaves count 0 at start-up
    bool expect_high = false;          // after the low byte of a count
    uint8_t low = 0;
    uint64_t next_edge = pit_full_period;
};

} // namespace pc
