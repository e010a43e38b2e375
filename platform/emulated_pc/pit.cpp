// SPDX-License-Identifier: MIT
#include "pit.h"

#include "machine.h"
#include "pic.h"

namespace pc {

namespace {

constexpr uint8_t mode_channel0_low_high = 0x30; // channel 0, low byte then high
constexpr uint32_t full_period = 65536;

struct Channel0 {
    uint32_t period = full_period; // the BIOS leaves count 0 at start-up
    bool expect_high = false;      // after the low byte of a count
    uint8_t low = 0;
};

Channel0 channel;

void start_count(uint16_t count, uint64_t at) {
    channel.period = count == 0 ? full_period : count;
    pit_next_edge_time = at + channel.period;
}

} // namespace

void pit_write(uint16_t port, uint8_t value) {
    pit_sync(now());
    if (port == 0x43) {
        // Only channel 0 in low-then-high access is modelled; a new mode byte
        // restarts the wait for a count.
        if ((value & 0xF0) == mode_channel0_low_high) channel.expect_high = false;
        return;
    }
    if (port != 0x40) return;
    if (!channel.expect_high) {
        channel.low = value;
        channel.expect_high = true;
        return;
    }
    channel.expect_high = false;
    start_count(static_cast<uint16_t>(channel.low | (value << 8)), now());
}

uint8_t pit_read(uint16_t) { return 0xFF; }

void pit_edges_reached(uint64_t at) {
    pic_raise_irq0();
    // Mostly one edge is reached; a jump of time may pass many.
    uint64_t late = at - pit_next_edge_time;
    uint64_t passed = late < channel.period ? 1 : late / channel.period + 1;
    pit_next_edge_time += passed * channel.period;
}

uint32_t pit_period() { return channel.period; }

void pit_reset() {
    channel = Channel0{};
    pit_next_edge_time = full_period;
}

} // namespace pc
