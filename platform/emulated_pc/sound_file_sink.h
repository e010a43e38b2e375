// SPDX-License-Identifier: MIT
// A WAV file of the chip's samples (ours, wav_file_sink.h) or a FLAC file
// (through libsndfile).
#pragma once

#include <memory>
#include <string>

#include "sample_sink.h"

namespace pc {

enum class SoundFileFormat { wav, flac };

// Opens the file for samples at `rate` a second (the chip's own unless
// given); on failure returns nullptr and sets `error`.
std::unique_ptr<SampleSink> open_sound_file(const std::string &path, SoundFileFormat format,
                                            std::string &error, int rate = chip_sample_rate);

} // namespace pc
