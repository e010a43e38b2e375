// SPDX-License-Identifier: MIT
// Envelope generator: rates with key scaling, the global envelope clock that
// decides which samples take a step, and the per-sample level and state
// update of one operator.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "ym3812/chip.h"
#include "ym3812/registers.h"
#include "ym3812/tables.h"

namespace ym3812 {

inline constexpr uint16_t level_max = 511;
// A decaying or released operator at or beyond this level is muted: it jumps
// to 511 and is left out of the mix.
inline constexpr uint16_t level_mute = 504;

// Whether an operator is muted. It stays muted until its next key-on, and
// outputs 0 or -1 meanwhile.
constexpr bool muted_at(const Operator &op) {
    return op.state != EnvelopeState::attack && op.level >= level_mute;
}

// Key-scale value 0-15 from block and F-number: two per octave, the half
// picked by F-number bit 9, or bit 8 when note select is set.
constexpr unsigned key_scale_value(unsigned fnum, unsigned block, bool note_select) {
    unsigned half = note_select ? (fnum >> 8) & 1 : (fnum >> 9) & 1;
    return 2 * block + half;
}

// Step-rate index 4R+L of a 4-bit register rate, raised by key scaling `ks`
// (the key-scale value, or a quarter of it without key-scale rate). A rate
// of 0 never steps, whatever the key scaling.
constexpr uint8_t envelope_rate(unsigned rate, unsigned ks) {
    if (rate == 0) return 0;
    unsigned r = rate + (ks >> 2);
    if (r > 15) r = 15;
    return static_cast<uint8_t>(4 * r + (ks & 3));
}

// Rate indexes 60-63 (R = 15): the attack is instant.
inline constexpr uint8_t rate_instant = 60;

// The step-rate index an operator uses in a state (0 never steps).
constexpr uint8_t &rate_of(Operator &op, EnvelopeState state) {
    return op.rate[static_cast<unsigned>(state)];
}
constexpr uint8_t rate_of(const Operator &op, EnvelopeState state) {
    return op.rate[static_cast<unsigned>(state)];
}

// Sustain level as the decay compares it: 16 units per step, and the top
// step reaching the bottom of the range.
inline unsigned sustain_target(const Operator &op) {
    const unsigned sl = sustain_level(op);
    return sl == 15 ? 31 : sl;
}

constexpr unsigned envelope_clock_row(const EnvelopeClock &clock) {
    return envelope_row(clock.toggle, clock.shift, clock.low);
}

inline constexpr unsigned envelope_counter_bits = 18;

// The shift and low bits of a step from `counter`: the shift is one more than
// the counter's trailing zero bits (0 when its low 13 bits are 0).
constexpr void envelope_clock_latch(EnvelopeClock &clock, uint32_t counter) {
    const unsigned t = counter & 0x1FFF;
    clock.shift = static_cast<uint8_t>(t ? std::countr_zero(t) + 1 : 0);
    clock.low = counter & 3;
}

// The row of toggle 0 that a latch of `counter` gives, by the counter's low
// 13 bits (those the shift and low bits come from); the row of toggle 1 on
// the same bits is envelope_toggle_rows further.
inline constexpr unsigned envelope_toggle_rows = envelope_shift_count * 4;
inline constexpr uint32_t envelope_latched_row_mask = 0x1FFF;

inline constexpr std::array<uint8_t, envelope_latched_row_mask + 1> envelope_latched_row = [] {
    std::array<uint8_t, envelope_latched_row_mask + 1> t{};
    for (uint32_t c = 0; c <= envelope_latched_row_mask; ++c) {
        EnvelopeClock clock;
        envelope_clock_latch(clock, c);
        t[c] = static_cast<uint8_t>(envelope_clock_row(clock));
    }
    return t;
}();

// The rates that step in either sample of a pair on the latched row `row`
// of toggle 0.
inline constexpr std::array<uint64_t, envelope_toggle_rows> envelope_pair_stepping_rates = [] {
    std::array<uint64_t, envelope_toggle_rows> t{};
    for (unsigned row = 0; row < envelope_toggle_rows; ++row)
        t[row] = envelope_stepping_rates[row] | envelope_stepping_rates[row + envelope_toggle_rows];
    return t;
}();

// End of a sample: on every other sample the counter steps and the clock
// latches its shift and low bits. The step adds the carry that the previous
// step took out of the top bit.
constexpr void envelope_clock_advance(EnvelopeClock &clock) {
    if (clock.toggle) {
        envelope_clock_latch(clock, clock.counter);
        const uint32_t next = clock.counter + 1 + clock.carry;
        clock.carry = static_cast<uint8_t>(next >> envelope_counter_bits);
        clock.counter = next & ((1u << envelope_counter_bits) - 1);
    }
    clock.toggle ^= 1;
}

// The clock after `samples` samples, at once unless its counter wraps in them.
constexpr void envelope_clock_advance_by(EnvelopeClock &clock, size_t samples) {
    const uint32_t steps = static_cast<uint32_t>((samples + clock.toggle) / 2);
    constexpr uint32_t counter_top = (1u << envelope_counter_bits) - 1;
    if (steps == 0 || clock.carry || clock.counter + steps > counter_top) {
        for (size_t i = 0; i < samples; ++i)
            envelope_clock_advance(clock);
        return;
    }
    const uint32_t last = clock.counter + steps - 1; // the counter at the last step
    envelope_clock_latch(clock, last);
    clock.counter = last + 1;
    clock.toggle ^= samples & 1;
}

// One sample of an operator's envelope, after its attenuation for this sample
// has been taken from the level. `key` is the key state sampled this sample,
// `key_on_event` whether it keys on a released operator now, `steps` the
// envelope clock's row of step sizes. Returns whether the operator is muted
// this sample.
inline bool envelope_update(Operator &op, bool key, bool key_on_event, const uint8_t *steps) {
    if (key_on_event) {
        op.state = EnvelopeState::attack;
        if (op.instant_attack) op.level = 0;
        return false;
    }
    const bool muted = muted_at(op);
    const unsigned level = op.level;
    const EnvelopeState state = op.state;
    if (muted) {
        op.level = level_max;
    } else if (state == EnvelopeState::attack) {
        // The attack moves by a fraction of the distance to 0: 1/8, 1/4 or
        // 1/2 of (level + 1), rounded away from 0.
        unsigned s = steps[rate_of(op, EnvelopeState::attack)];
        if (key && level != 0 && s != 0) {
            int l = static_cast<int>(level);
            op.level = static_cast<uint16_t>(l + ((~l) >> (4 - s)));
        }
    } else if (state != EnvelopeState::decay || (level >> 4) != sustain_target(op)) {
        unsigned s = steps[rate_of(op, state)];
        if (s != 0) op.level = static_cast<uint16_t>(level + (1u << (s - 1)));
    }

    // The next state, tested on the level at the start of the sample.
    if (!key)
        op.state = EnvelopeState::release;
    else if (state == EnvelopeState::attack && level == 0)
        op.state = EnvelopeState::decay;
    else if (state == EnvelopeState::decay && (level >> 4) == sustain_target(op))
        op.state = EnvelopeState::sustain;
    return muted;
}

// How an operator's envelope runs until its next change of state: below
// `plain_below` a sample only adds the step of `rate`, and its output counts
// in the mix where `keep` is -1 (0 when muted).
struct EnvelopeRun {
    unsigned plain_below = 0;
    unsigned rate = 0;
    int32_t keep = -1;
};

inline EnvelopeRun envelope_run(const Operator &op, unsigned level) {
    if (muted_at(op)) {
        // Settled once at 511 and past the decay's last check.
        const bool settled = level == level_max && !(op.state == EnvelopeState::decay &&
                                                     (level >> 4) == sustain_target(op));
        return {settled ? level_max + 1u : 0u, 0, 0};
    }
    const unsigned rate = rate_of(op, op.state);
    switch (op.state) {
    case EnvelopeState::attack:
        return {rate == 0 && level != 0 ? level_max + 1u : 0u, rate, -1};
    case EnvelopeState::decay: {
        const unsigned target = sustain_target(op);
        if ((level >> 4) == target) return {0, rate, -1};
        return {level < 16 * target ? 16 * target : level_mute, rate, -1};
    }
    default:
        return {level_mute, rate, -1};
    }
}

} // namespace ym3812
