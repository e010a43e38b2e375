// SPDX-License-Identifier: MIT
// A render at another sample rate than the chip's own: the chip's samples go
// through the resampler of libsoxr at its high quality (a pass band to 91%
// of the lower rate's Nyquist frequency, 20-bit stop band) into a sink at
// the rate asked for, as they come or read back from a sound file.
#pragma once

#include <memory>
#include <string>

#include "platform/emulated_pc/sample_sink.h"
#include "platform/emulated_pc/sound_file_sink.h"

namespace songtool {

// The lowest and highest rates a render is made at.
inline constexpr int lowest_rate = 8000;
inline constexpr int highest_rate = 384000;

// A sink that takes samples at `from_rate` and hands them to `into` at
// `to_rate`; at the finish it hands on what the resampler still holds.
// nullptr, and `error` set, when the resampler cannot start.
std::unique_ptr<pc::SampleSink> open_resampler(std::unique_ptr<pc::SampleSink> into, int from_rate,
                                               int to_rate, std::string &error);

// Resamples the sound file `input` into `output` of `format` at `rate`
// samples a second; returns an empty text, or what went wrong.
std::string resample_sound_file(const std::string &input, const std::string &output,
                                pc::SoundFileFormat format, int rate);

} // namespace songtool
