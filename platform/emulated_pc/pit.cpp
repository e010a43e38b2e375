// SPDX-License-Identifier: MIT
#include "pit.h"

#include "machine.h"
#include "parts.h"
#include "pic.h"

namespace pc {

namespace {

constexpr uint8_t mode_channel0_low_high = 0x30; // channel 0, low byte then high

void start_count(uint16_t count, uint64_t at) {
    parts.pit.period = count == 0 ? pit_full_period : count;
    parts.pit.next_edge = at + parts.pit.period;
}

} // namespace

void pit_write(uint16_t port, uint8_t value) {
    pit_sync(now());
    if (port == 0x43) {
        // Only channel 0 in low-then-high access is modelled; a new mode byte
        // restarts the wait for a count.
        if ((value & 0xF0) == mode_channel0_low_high) parts.pit.expect_high = false;
        return;
    }
    if (port != 0x40) return;
    if (!parts.pit.expect_high) {
        parts.pit.low = value;
        parts.pit.expect_high = true;
        return;
    }
    parts.pit.expect_high = false;
    start_count(static_cast<uint16_t>(parts.pit.low | (value << 8)), now());
}

uint8_t pit_read(uint16_t) { return 0xFF; }

void pit_edges_reached(uint64_t at) {
    pic_raise_irq0();
    // Mostly one edge is reached; a jump of time may pass many.
    uint64_t late = at - parts.pit.next_edge;
    uint64_t passed = late < parts.pit.period ? 1 : late / parts.pit.period + 1;
    parts.pit.next_edge += passed * parts.pit.period;
}

uint32_t pit_period() { return parts.pit.period; }

} // namespace pc
