// SPDX-License-Identifier: MIT
// Phase generator: the per-sample phase increment of an operator, with the
// shared vibrato LFO.
#pragma once

#include <cstdint>

#include "ym3812/tables.h"

namespace ym3812 {

// The phase accumulator has 19 bits; its top 10 bits are the phase index.
inline constexpr uint32_t phase_mask = (1u << 19) - 1;
inline constexpr unsigned phase_index_shift = 9;

// Vibrato position 0-7: it steps once every 1024 samples (period 8192
// samples, 6.07 Hz).
inline constexpr unsigned vibrato_step_samples = 1024;

constexpr unsigned vibrato_position(uint64_t sample) { return (sample / vibrato_step_samples) & 7; }

// F-number offset at a vibrato position: a triangle of depth F[9:7]/2 (deep)
// or F[9:7]/4 at its peaks, halved on the slopes, floored on each side.
constexpr int vibrato_offset(unsigned position, unsigned fnum, bool deep) {
    unsigned top = fnum >> 7;
    unsigned peak = deep ? top : top >> 1;
    unsigned slope = peak >> 1;
    constexpr int8_t shape[8] = {0, 1, 2, 1, 0, -1, -2, -1};
    int s = shape[position & 7];
    int size = static_cast<int>(s == 2 || s == -2 ? peak : slope);
    return s == 0 ? 0 : (s > 0 ? size : -size);
}

// Increment of the 19-bit accumulator per sample. `fnum` is the F-number
// after vibrato (up to 1030, never wrapped); the two floors are the chip's.
constexpr uint32_t phase_increment(unsigned fnum, unsigned block, unsigned multiplier) {
    uint32_t scaled = (static_cast<uint32_t>(fnum) << block) >> 1;
    return (scaled * multiplier_x2[multiplier & 15]) >> 1;
}

} // namespace ym3812
