// SPDX-License-Identifier: MIT
// The GD3 tag of a VGM file: the names of what it holds, as the community's
// players show them. Eleven texts in UTF-16, each in English and Japanese
// where the format has both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct Gd3Fields {
    std::string track;     // the piece
    std::string game;      // the collection it comes from
    std::string system;    // what plays it
    std::string author;    // its composer
    std::string date;      // the year it was written
    std::string converter; // what made the file
    std::string notes;
};

// The whole tag, "Gd3 " to the last text's end; the Japanese texts empty.
// The texts are UTF-8.
std::vector<uint8_t> gd3_tag(const Gd3Fields &fields);

} // namespace pc
