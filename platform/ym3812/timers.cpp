// SPDX-License-Identifier: MIT
#include "timers.h"

namespace ym3812 {

namespace {

constexpr uint8_t control_start1 = 0x01;
constexpr uint8_t control_start2 = 0x02;
constexpr uint8_t control_mask2 = 0x20;
constexpr uint8_t control_mask1 = 0x40;
constexpr uint8_t control_irq_reset = 0x80;

// Samples between two ticks of timer i.
constexpr uint64_t tick_spacing[2] = {4, 16};
constexpr uint8_t start_bit[2] = {control_start1, control_start2};
constexpr uint8_t mask_bit[2] = {control_mask1, control_mask2};
constexpr uint8_t flag_bit[2] = {status_timer1, status_timer2};

// Ticks of a timer that fall in samples [from, to): a tick belongs to the
// last sample of each group of `spacing`.
uint64_t ticks_between(uint64_t from, uint64_t to, uint64_t spacing) {
    return to / spacing - from / spacing;
}

} // namespace

void timers_reset(Timers &t) { t = Timers{}; }

void timers_advance_to(Timers &t, uint64_t sample) {
    if (sample <= t.sample) return;
    for (int i = 0; i < 2; ++i) {
        if (!(t.control & start_bit[i])) continue;
        uint64_t ticks = ticks_between(t.sample, sample, tick_spacing[i]);
        uint64_t to_overflow = 256u - t.counter[i];
        if (ticks < to_overflow) {
            t.counter[i] = static_cast<uint8_t>(t.counter[i] + ticks);
            continue;
        }
        // At least one overflow: the counter reloads the preset and counts on
        // with a period of (256 - preset) ticks.
        uint64_t period = 256u - t.preset[i];
        uint64_t after_first = ticks - to_overflow;
        t.counter[i] = static_cast<uint8_t>(t.preset[i] + after_first % period);
        if (!(t.control & mask_bit[i])) t.flags |= flag_bit[i];
    }
    t.sample = sample;
}

void timers_write(Timers &t, uint8_t reg, uint8_t value) {
    switch (reg) {
    case 0x02:
        t.preset[0] = value;
        break;
    case 0x03:
        t.preset[1] = value;
        break;
    case 0x04:
        if (value & control_irq_reset) {
            // IRQ-reset clears both flags and leaves the rest of the register.
            t.flags = 0;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            bool was_running = t.control & start_bit[i];
            bool runs = value & start_bit[i];
            if (runs && !was_running) t.counter[i] = t.preset[i];
            if (!runs) t.counter[i] = 0;
            if (value & mask_bit[i]) t.flags &= static_cast<uint8_t>(~flag_bit[i]);
        }
        t.control = value & static_cast<uint8_t>(~control_irq_reset);
        break;
    default:
        break;
    }
}

uint8_t timers_status(const Timers &t) {
    uint8_t status = t.flags;
    if (status) status |= status_irq;
    return static_cast<uint8_t>(status | status_undriven_bits);
}

} // namespace ym3812
