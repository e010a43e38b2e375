// SPDX-License-Identifier: MIT
#include "tools/song_files/length_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace songtool {

std::string time_text(double seconds, int decimals) {
    decimals = std::clamp(decimals, 0, 3);
    const double unit = std::pow(10.0, decimals);
    // Whole units first, so that 59.96 s at one place becomes 1:00.0.
    const double units = std::round(std::max(0.0, seconds) * unit);
    const double per_minute = 60 * unit, per_hour = 3600 * unit;
    const double hours = std::floor(units / per_hour);
    const double minutes = std::floor((units - hours * per_hour) / per_minute);
    const double rest = (units - hours * per_hour - minutes * per_minute) / unit;
    const int width = decimals > 0 ? 3 + decimals : 2;
    char text[96];
    if (hours > 0)
        snprintf(text, sizeof text, "%.0f:%02.0f:%0*.*f", hours, minutes, width, decimals, rest);
    else
        snprintf(text, sizeof text, "%.0f:%0*.*f", minutes, width, decimals, rest);
    return text;
}

} // namespace songtool
