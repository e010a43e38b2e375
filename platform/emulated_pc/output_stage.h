// SPDX-License-Identifier: MIT
// The card's output stage: the coupling capacitor between the chip's DAC
// and the card's output jack, modelled as a first-order high-pass filter.
// It takes away the steady offset that some waves and drums leave in the
// chip's digital output (a half-sine wave averages well above zero), as a
// real card's output does, and passes every note the chip can play.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The corner of the high-pass, in hertz. Five hertz lies more than an
// octave and a half under the chip's lowest note (16.35 Hz), which it dims
// by 0.4 dB; an offset that appears at once has fallen by 60 dB in 0.22 s.
inline constexpr double output_stage_corner_hz = 5.0;

class OutputStage {
  public:
    // For samples at `rate` a second (the chip's own unless its clock differs).
    explicit OutputStage(int rate);

    // Filters `count` samples in place, carrying its state from block to
    // block. Integer arithmetic throughout, so that every build renders
    // the same samples.
    void filter(int16_t *samples, size_t count);

  private:
    int64_t share_;      // of the distance to each sample that the average moves, in 2^-24
    int64_t offset_ = 0; // the running average the capacitor holds, in 1/65536 of a sample
};

} // namespace pc
