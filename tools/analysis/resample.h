// SPDX-License-Identifier: MIT
// A render at another sample rate than the chip's own: the chip's samples,
// read back, go through the resampler of libsoxr at its high quality (a
// pass band to 91% of the lower rate's Nyquist frequency, 20-bit stop band)
// into the output file at the rate asked for.
#pragma once

#include <string>

#include "platform/emulated_pc/sound_file_sink.h"

namespace songtool {

// The lowest and highest rates a render is made at.
inline constexpr int lowest_rate = 8000;
inline constexpr int highest_rate = 384000;

// Resamples the sound file `input` into `output` of `format` at `rate`
// samples a second; returns an empty text, or what went wrong.
std::string resample_sound_file(const std::string &input, const std::string &output,
                                pc::SoundFileFormat format, int rate);

} // namespace songtool
