// SPDX-License-Identifier: MIT
// The YM3812's two timers and its status byte, counted in output samples.
//
// A free-running sample counter drives both timers: timer 1 ticks on every
// 4th sample (80.457 us), timer 2 on every 16th (321.83 us). A running timer
// adds 1 per tick; the tick that would take it past 255 sets its flag (unless
// masked) and reloads the preset. A start bit going 0 -> 1 loads the preset
// at the next sample boundary, which is where every write lands anyway.
//
// The state advances in O(1) for any number of samples, so the card can keep
// the status exact on every port read without rendering sound.
#pragma once

#include <cstdint>

namespace ym3812 {

struct Timers {
    uint64_t sample = 0;     // samples elapsed since reset
    uint8_t preset[2] = {};  // registers 02 and 03
    uint8_t counter[2] = {}; // the two 8-bit counters
    uint8_t control = 0;     // register 04 without its IRQ-reset bit
    uint8_t flags = 0;       // FT1 in bit 6, FT2 in bit 5

    bool operator==(const Timers &) const = default;
};

// Status bits that the chip drives, and the two bits a PC card's pull-ups
// make read 1 (an idle card reads 0x06, a fired timer 1 reads 0xC6).
inline constexpr uint8_t status_irq = 0x80;
inline constexpr uint8_t status_timer1 = 0x40;
inline constexpr uint8_t status_timer2 = 0x20;
inline constexpr uint8_t status_undriven_bits = 0x06;

void timers_reset(Timers &t);

// Runs the timers through every sample before `sample` (absolute index).
void timers_advance_to(Timers &t, uint64_t sample);

// Applies a write to register 02, 03 or 04; other registers are ignored.
void timers_write(Timers &t, uint8_t reg, uint8_t value);

// The status byte as the index port reads it.
uint8_t timers_status(const Timers &t);

} // namespace ym3812
