// SPDX-License-Identifier: MIT
// Operator output: the level sum (envelope, total level, key-scale level,
// tremolo) and the waveform look-up from phase and attenuation to a 13-bit
// signed value.
#pragma once

#include <cstdint>

#include "ym3812/chip.h"
#include "ym3812/tables.h"

namespace ym3812 {

// Key-scale level attenuation in envelope units (0.1875 dB): the base value
// of the top four F-number bits less 8 per octave below block 8, scaled by the
// two register bits as 0, x2 (3 dB/oct), x1 (1.5 dB/oct), x4 (6 dB/oct).
constexpr unsigned key_scale_level_attenuation(unsigned fnum, unsigned block, unsigned ksl) {
    int d = key_scale_level_base[(fnum >> 6) & 15] - 8 * (8 - static_cast<int>(block));
    if (d < 0 || ksl == 0) return 0;
    constexpr unsigned shift[4] = {0, 1, 0, 2};
    return static_cast<unsigned>(d) << shift[ksl & 3];
}

// The tremolo LFO: a triangle 0 ... 105 ... 0 stepping once every 64
// samples, period 13,440 samples (3.7 Hz). The chip updates tremolo one
// sample after the vibrato counter it shares, so sample n uses the value
// after floor((n - 1) / 64) steps.
inline constexpr unsigned tremolo_step_samples = 64;
inline constexpr unsigned tremolo_steps_per_period = 210;

constexpr unsigned tremolo_value(uint64_t sample) {
    unsigned q = sample == 0 ? 0
                             : static_cast<unsigned>(((sample - 1) / tremolo_step_samples) %
                                                     tremolo_steps_per_period);
    return q <= 105 ? q : tremolo_steps_per_period - q;
}

// The first sample after `sample` whose tremolo value may differ.
constexpr uint64_t next_tremolo_change(uint64_t sample) {
    return sample == 0 ? tremolo_step_samples + 1
                       : ((sample - 1) / tremolo_step_samples + 1) * tremolo_step_samples + 1;
}

// Tremolo attenuation in envelope units: up to 26 (4.875 dB) deep, 6 (1.125 dB) shallow.
constexpr unsigned tremolo_attenuation(unsigned value, bool deep) {
    return deep ? value >> 2 : value >> 4;
}

// The first sample after `sample`, before `end`, whose tremolo attenuation
// differs from that of `sample`, or `end`. The value steps every 64 samples,
// but the attenuation moves only on every fourth step when deep and every
// sixteenth when shallow.
constexpr uint64_t next_tremolo_attenuation_change(uint64_t sample, bool deep, uint64_t end) {
    const unsigned now = tremolo_attenuation(tremolo_value(sample), deep);
    uint64_t next = next_tremolo_change(sample);
    while (next < end && tremolo_attenuation(tremolo_value(next), deep) == now)
        next = next_tremolo_change(next);
    return next < end ? next : end;
}

// Envelope level plus the operator's fixed offsets, limited to 511.
constexpr unsigned total_attenuation(unsigned level, unsigned offsets) {
    unsigned total = level + offsets;
    return total > 511 ? 511 : total;
}

// The output of a waveform at a phase (taken mod 1024) and a total
// attenuation in envelope units. Each unit is 8 steps of the log-sine scale.
// Negative values are the complement of the magnitude (-X - 1).
inline int32_t operator_output_at(const int16_t *wave, unsigned phase, unsigned log_attenuation) {
    const int32_t entry = wave[phase & 0x3FF];
    unsigned a = (static_cast<unsigned>(entry) & wave_attenuation_mask) + log_attenuation;
    if (a > attenuation_silent) a = attenuation_silent;
    return amplitude_table[a] ^ (entry >> 15);
}

inline int32_t operator_output(const int16_t *wave, unsigned phase, unsigned total) {
    return operator_output_at(wave, phase, total << 3);
}

inline int32_t waveform_output(unsigned waveform, unsigned phase, unsigned total) {
    return operator_output(wave_table[waveform & 3].data(), phase, total);
}

// Phase input of a modulator with feedback: the sum of its last two outputs,
// scaled by 2^(feedback - 9) with the sign kept; 0 without feedback.
constexpr int32_t feedback_input(int32_t newest, int32_t previous, unsigned feedback) {
    return feedback == 0 ? 0 : (newest + previous) >> (9 - feedback);
}

} // namespace ym3812
