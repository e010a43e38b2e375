// SPDX-License-Identifier: MIT
// The one routine through which every byte reaches the chip, and the test
// that tells whether a chip answers at io_port.
#include "fm/fm_state.h"

namespace {

// The chip needs time between accesses: reads of the status port are the
// delay, counted rather than timed, 6 after the index and 35 after the data.
constexpr int reads_after_index = 6;
constexpr int reads_after_data = 35;
// The wait for timer 1 to overflow during detection.
constexpr int reads_for_timer = 200;

constexpr uint8_t status_flag_bits = 0xE0; // IRQ, timer 1, timer 2

void discard_status_reads(int count) {
    for (int i = 0; i < count; ++i)
        port_in(io_port);
}

} // namespace

void fm_write(uint16_t reg, uint16_t value) {
    port_out(io_port, static_cast<uint8_t>(reg));
    discard_status_reads(reads_after_index);
    port_out(static_cast<uint16_t>(io_port + 1), static_cast<uint8_t>(value));
    discard_status_reads(reads_after_data);
}

uint16_t fm_detect() {
    fm_write(0x04, 0x60); // mask both timers, which clears their flags
    fm_write(0x04, 0x80); // reset the IRQ flag
    uint8_t before = port_in(io_port);
    fm_write(0x02, 0xFF); // timer 1 preset: overflow at its first tick
    fm_write(0x04, 0x21); // unmask and start timer 1
    discard_status_reads(reads_for_timer);
    uint8_t after = port_in(io_port);
    fm_write(0x04, 0x60);
    fm_write(0x04, 0x80);
    // A chip shows no flag before and timer 1 with IRQ after.
    return (before & status_flag_bits) == 0x00 && (after & status_flag_bits) == 0xC0;
}
