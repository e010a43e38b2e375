// SPDX-License-Identifier: MIT
#include "tools/song_files/length_text.h"

#include <cstdint>
#include <cstdio>

namespace songtool {

std::string describe_length(double seconds) {
    auto tenths = static_cast<uint64_t>(seconds * 10 + 0.5);
    uint64_t hours = tenths / 36000, minutes = tenths / 600 % 60;
    double rest = double(tenths % 600) / 10;
    char text[64];
    if (hours > 0)
        snprintf(text, sizeof text, "%llu:%02llu:%04.1f", static_cast<unsigned long long>(hours),
                 static_cast<unsigned long long>(minutes), rest);
    else
        snprintf(text, sizeof text, "%llu:%04.1f", static_cast<unsigned long long>(minutes), rest);
    return text;
}

} // namespace songtool
