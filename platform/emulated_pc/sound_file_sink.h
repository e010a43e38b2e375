// SPDX-License-Identifier: MIT
// A WAV file of the chip's samples (ours, wav_file_sink.h) or a FLAC file
// (through libsndfile).
#pragma once

#include <memory>
#include <string>

#include "sample_sink.h"
#include "sound_file_tags.h"

namespace pc {

enum class SoundFileFormat { wav, flac };

// Opens the file for samples at `rate` a second (the chip's own unless
// given), in `channels` channels whose samples `take` gets interleaved; on
// failure returns nullptr and sets `error`.
std::unique_ptr<SampleSink> open_sound_file(const std::string &path, SoundFileFormat format,
                                            std::string &error, int rate = chip_sample_rate,
                                            int channels = 1, const SoundFileTags &tags = {});

} // namespace pc
