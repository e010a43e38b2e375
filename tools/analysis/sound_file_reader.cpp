// SPDX-License-Identifier: MIT
#include "tools/analysis/sound_file_reader.h"

#include <algorithm>
#include <stdexcept>

namespace songtool {

SoundFileReader::SoundFileReader(const std::string &path) {
    std::string error;
    library_ = pc::sound_file_library(error);
    if (!library_) throw std::runtime_error("cannot read the sound file " + path + ": " + error);
    file_ = library_->sf_open(path.c_str(), SFM_READ, &info_);
    if (!file_)
        throw std::runtime_error("cannot read the sound file " + path + ": " +
                                 library_->sf_strerror(nullptr));
    channels_ = std::max(1, info_.channels);
    frames_.resize(block * static_cast<size_t>(channels_));
}

size_t SoundFileReader::read(float *mono) {
    const sf_count_t got = library_->sf_readf_float(file_, frames_.data(), block);
    for (sf_count_t i = 0; i < got; ++i) {
        float sum = 0;
        for (int c = 0; c < channels_; ++c)
            sum += frames_[static_cast<size_t>(i * channels_ + c)];
        mono[i] = sum / static_cast<float>(channels_);
    }
    return got > 0 ? static_cast<size_t>(got) : 0;
}

} // namespace songtool
