// SPDX-License-Identifier: MIT
#include "output_stage.h"

#include <algorithm>
#include <cmath>

namespace pc {

namespace {

constexpr int share_shift = 24;

} // namespace

// The running average moves by 1 - exp(-2 pi fc / rate) of the distance to
// each new sample. The output, the sample less that average, is the
// one-pole high-pass b (1 - z^-1) / (1 - b z^-1), with b = 1 - that share.
OutputStage::OutputStage(int rate)
    : share_(std::llround(-std::expm1(-2 * M_PI * output_stage_corner_hz / rate) *
                          (int64_t{1} << share_shift))) {}

void OutputStage::filter(int16_t *samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        int64_t sample = samples[i];
        offset_ += ((sample * 65536 - offset_) * share_) >> share_shift;
        int64_t out = sample - ((offset_ + 32768) >> 16);
        samples[i] = static_cast<int16_t>(std::clamp<int64_t>(out, INT16_MIN, INT16_MAX));
    }
}

} // namespace pc
