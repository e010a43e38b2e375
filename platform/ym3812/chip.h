// SPDX-License-Identifier: MIT
// A model of the YM3812 (OPL2) FM chip and its YM3014B DAC, sample by sample.
//
// The chip knows nothing of the host or of time: reset it, write registers
// between samples, render the next samples. One output sample is one pass
// over the 18 operator slots, 72 master clocks, so the rate is
// 3,579,545 / 72 = 49,715.9 Hz. Samples are signed 16-bit mono: the DAC's
// analog value, rounded (the truncated 10-bit mantissa plus its half step).
//
// All state is one plain value: copy it to fork a render, compare two chips
// with ==. Everything that derives from registers (phase increments, envelope
// rates, level offsets, keys) is cached when the register reaches the slots.
//
// A write between two samples reaches the slots either before the next
// sample or one sample later, as on the chip:
// - at once: registers 01-08 and BD; A_ and B_ (F-number, block, key) for
//   the carriers of channels 0-2 and both operators of channels 3-8; C3-C8
//   (feedback, connection);
// - one sample later: the operator registers (20-95, E0-F5); A0-A2 and
//   B0-B2 for the modulators of channels 0-2; C0-C2 for the whole channel;
//   the channel addresses x9-xB, for both operators of the channel they
//   alias (xE-xF act as x0-x1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ym3812/timers.h"

namespace ym3812 {

inline constexpr uint32_t master_clock_hz = 3579545;
inline constexpr uint32_t master_clocks_per_sample = 72;
inline constexpr double sample_rate_hz = double(master_clock_hz) / master_clocks_per_sample;

inline constexpr int slot_count = 18;
inline constexpr int channel_count = 9;

enum class EnvelopeState : uint8_t { attack, decay, sustain, release };

// One operator slot.
struct Operator {
    // Registers 20, 40, 60, 80 and E0 of the slot, as the slot has taken
    // them (E0 only takes writes made while wave select is enabled).
    uint8_t reg_20 = 0;
    uint8_t reg_40 = 0;
    uint8_t reg_60 = 0;
    uint8_t reg_80 = 0;
    uint8_t reg_e0 = 0;
    // The channel's registers A0 and B0 (F-number, block, key) as this slot
    // has taken them.
    uint8_t reg_a0 = 0;
    uint8_t reg_b0 = 0;

    // Derived from registers.
    bool key = false;            // the channel's key bit, or the slot's drum key
    bool instant_attack = false; // the attack rate reaches R = 15: a key-on jumps to level 0
    uint8_t rate[4] = {};        // step-rate index 4R+L per envelope state; 0 never steps
    uint16_t level_offset = 0;   // 4 x total level + key-scale level, in envelope units
    uint32_t increment[8] = {};  // phase increment at each vibrato position

    // Running state.
    uint32_t phase = 0;   // 19-bit accumulator; bits 18-9 are the phase index
    uint16_t level = 511; // envelope level, 0 loudest ... 511 silent (0.1875 dB units)
    EnvelopeState state = EnvelopeState::release;

    bool operator==(const Operator &) const = default;
};

struct Channel {
    uint8_t reg_c0 = 0;       // feedback, connection
    int16_t feedback[2] = {}; // the modulator's outputs of the last two samples, newest first

    bool operator==(const Channel &) const = default;
};

// The envelope clock: a toggle, an 18-bit counter that steps on every other
// sample, and the step shift and low bits taken from that counter. The carry
// out of the counter's top bit comes back into its lowest bit on the next
// step, so after each wrap the counter skips the value 1.
struct EnvelopeClock {
    uint8_t toggle = 0;
    uint8_t shift = 0;
    uint8_t low = 0;
    uint8_t carry = 0;
    uint32_t counter = 0;

    bool operator==(const EnvelopeClock &) const = default;
};

// Writes waiting for the next sample boundary: for each register address,
// whether one waits and the value written to it last.
struct PendingWrites {
    uint64_t waiting[4] = {};
    uint8_t value[256] = {};

    bool operator==(const PendingWrites &) const = default;
};

struct Chip {
    Operator slot[slot_count]; // in slot order: modulators 0-2, carriers 3-5, ...
    Channel channel[channel_count];
    uint8_t reg_01 = 0; // wave select enable (and test bits)
    uint8_t reg_08 = 0; // composite sine mode, note select
    uint8_t reg_bd = 0; // LFO depths, rhythm mode, drum keys
    Timers timers;

    uint64_t sample = 0; // samples rendered since reset; drives both LFOs
    EnvelopeClock envelope_clock;
    uint32_t noise = 0;         // 23-bit noise shift register
    int32_t late_mix = 0;       // slots 15-17 of the previous sample, mixed into this one
    uint8_t cymbal_bits = 0;    // phase bits 3 and 5 of the cymbal slot, as last latched
    bool csm_key_pulse = false; // composite sine mode keys every operator for the next sample
    PendingWrites pending;      // writes that reach the slots after the next sample

    bool operator==(const Chip &) const = default;
};

// As the chip's reset pin: every register 0, every operator released at
// level 511, all counters 0, the noise register at its seed.
void chip_reset(Chip &chip);

// A register write, made between the samples already rendered and the next.
void chip_write(Chip &chip, uint8_t reg, uint8_t value);

// The next `count` samples as the DAC outputs them.
void chip_render(Chip &chip, int16_t *out, size_t count);

// The next `count` samples as the chip's clipped digital mix, before the DAC.
void chip_render_mix(Chip &chip, int16_t *out, size_t count);

// The status byte: IRQ and the two timer flags, with the two undriven bits
// read as 1 as on a PC card.
uint8_t chip_status(const Chip &chip);

} // namespace ym3812
