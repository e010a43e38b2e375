// SPDX-License-Identifier: MIT
// A WAV or FLAC file of the chip's samples, through libsndfile.
#pragma once

#include <memory>
#include <string>

#include "sample_sink.h"

namespace pc {

enum class SoundFileFormat { wav, flac };

// The texts that a sound file names its content by; an empty one is left
// out. WAV keeps them in its INFO list, FLAC in its comments.
struct SoundFileTags {
    std::string title;
    std::string album;
    std::string artist;
    std::string date;
    std::string comment;
};

// Opens the file for samples at `rate` a second (the chip's own unless
// given), in `channels` channels whose samples `take` gets interleaved; on
// failure returns nullptr and sets `error`.
std::unique_ptr<SampleSink> open_sound_file(const std::string &path, SoundFileFormat format,
                                            std::string &error, int rate = chip_sample_rate,
                                            int channels = 1, const SoundFileTags &tags = {});

} // namespace pc
