// A WAV or FLAC file at the chip's own rate, through libsndfile.
#pragma once

#include <memory>
#include <string>

#include "sample_sink.h"

namespace pc {

enum class SoundFileFormat { wav, flac };

// Opens the file; on failure returns nullptr and sets `error`.
std::unique_ptr<SampleSink> open_sound_file(const std::string &path, SoundFileFormat format,
                                            std::string &error);

} // namespace pc
