// SPDX-License-Identifier: MIT
#include "tools/song_files/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace songtool {

void show_progress(double done, double total) {
    if (total > 0) {
        double share = std::min(1.0, done / total);
        int filled = static_cast<int>(share * 30);
        fprintf(stderr, "\r[%s%s] %5.1f s of %.1f s", std::string(filled, '#').c_str(),
                std::string(30 - filled, '.').c_str(), std::min(done, total), total);
    } else {
        fprintf(stderr, "\r%.1f s", done);
    }
    fflush(stderr);
}

} // namespace songtool
