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
// rates, level offsets, keys) is cached on the write that changes it.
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
    // Registers 20, 40, 60, 80 and E0 of the slot, as last written (E0 only
    // takes writes while wave select is enabled).
    uint8_t reg_20 = 0;
    uint8_t reg_40 = 0;
    uint8_t reg_60 = 0;
    uint8_t reg_80 = 0;
    uint8_t reg_e0 = 0;

    // Derived from registers.
    bool key = false;            // the channel's key bit, or the slot's drum key
    bool instant_attack = false; // the attack rate reaches R = 15: a key-on jumps to level 0
    uint8_t rate[4] = {};        // step-rate index 4R+L per envelope state; 0 never steps
    uint16_t level_offset = 0;   // 4 x total level + key-scale level, in envelope units
    uint32_t increment[8] = {};  // phase increment at each vibrato position

    // Running state.
    uint32_t phase = 0; // 19-bit accumulator; bits 18-9 are the phase index
    uint16_t level = 511; // envelope level, 0 loudest ... 511 silent (0.1875 dB units)
    EnvelopeState state = EnvelopeState::release;

    bool operator==(const Operator &) const = default;
};

struct Channel {
    uint8_t reg_a0 = 0; // F-number low bits
    uint8_t reg_b0 = 0; // key, block, F-number high bits
    uint8_t reg_c0 = 0; // feedback, connection
    int16_t feedback[2] = {}; // the modulator's outputs of the last two samples, newest first

    bool operator==(const Channel &) const = default;
};

// The envelope clock: a toggle, a counter that steps on every other sample,
// and the step shift and low bits taken from that counter.
struct EnvelopeClock {
    uint8_t toggle = 0;
    uint8_t shift = 0;
    uint8_t low = 0;
    uint16_t counter = 0; // only its low 13 bits matter

    bool operator==(const EnvelopeClock &) const = default;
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
    uint32_t noise = 0;       // 23-bit noise shift register
    int32_t late_mix = 0;     // slots 15-17 of the previous sample, mixed into this one
    uint8_t cymbal_bits = 0;  // phase bits 3 and 5 of the cymbal slot, as last latched
    bool csm_key_pulse = false; // composite sine mode keys every operator for the next sample

    bool operator==(const Chip &) const = default;
};

// As the chip's reset pin: every register 0, every operator released at
// level 511, all counters 0, the noise register at its seed.
void chip_reset(Chip &chip);

// A register write, applied between the samples already rendered and the next.
void chip_write(Chip &chip, uint8_t reg, uint8_t value);

// The next `count` samples as the DAC outputs them.
void chip_render(Chip &chip, int16_t *out, size_t count);

// The next `count` samples as the chip's clipped digital mix, before the DAC.
void chip_render_mix(Chip &chip, int16_t *out, size_t count);

// The status byte: IRQ and the two timer flags, with the two undriven bits
// read as 1 as on a PC card.
uint8_t chip_status(const Chip &chip);

} // namespace ym3812
