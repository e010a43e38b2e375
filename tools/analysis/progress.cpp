// SPDX-License-Identifier: MIT
#include "tools/analysis/progress.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/wall_clock.h"
#include "tools/song_files/length_text.h"

namespace songtool {

namespace {

constexpr int bar_width = 30;

} // namespace

std::string progress_line(double done, double total, double elapsed) {
    if (total <= 0) return time_text(done) + " done";
    done = std::clamp(done, 0.0, total);
    const double share = done / total;
    const int filled = static_cast<int>(share * bar_width);
    char percent[8];
    snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(share * 100));
    std::string line = "[" + std::string(filled, '#') + std::string(bar_width - filled, '.') +
                       "] " + percent + " " + time_text(done) + " of " + time_text(total);
    if (done > 0 && elapsed > 0)
        line += ", " + time_text(elapsed * (total - done) / done) + " left";
    return line;
}

void show_progress(double done, double total, uint64_t started_ms) {
    const double elapsed = double(pc::wall_clock_ms() - started_ms) / 1000;
    fprintf(stderr, "\r%s\x1b[K", progress_line(done, total, elapsed).c_str());
    fflush(stderr);
}

} // namespace songtool
