// SPDX-License-Identifier: MIT
// A WAV or FLAC file read back a block of samples at a time, through the
// sound-file library that the host layer loads.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

#include "platform/host/sound_file_library.h"

namespace songtool {

// A WAV or FLAC file that the player wrote, read a block of samples at a
// time, a multi-channel file mixed down.
class SoundFileReader {
  public:
    // Throws std::runtime_error when the file cannot be read.
    explicit SoundFileReader(const std::string &path);
    ~SoundFileReader() { library_->sf_close(file_); }
    SoundFileReader(const SoundFileReader &) = delete;
    SoundFileReader &operator=(const SoundFileReader &) = delete;

    unsigned rate() const { return static_cast<unsigned>(info_.samplerate); }
    // The next block's samples into `mono` (room for `block`); 0 at the end.
    size_t read(float *mono);
    static constexpr size_t block = 4096;

  private:
    const pc::SoundFileLibrary *library_ = nullptr;
    SF_INFO info_{};
    SNDFILE *file_ = nullptr;
    int channels_ = 1;
    std::vector<float> frames_;
};

} // namespace songtool
