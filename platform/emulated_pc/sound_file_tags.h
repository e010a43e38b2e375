// SPDX-License-Identifier: MIT
// The texts that a sound file names its content by; an empty one is left
// out. A WAV file keeps them in its INFO list, a FLAC file in its comments.
#pragma once

#include <string>

namespace pc {

struct SoundFileTags {
    std::string title;
    std::string album;
    std::string artist;
    std::string date;
    std::string comment;
};

} // namespace pc
