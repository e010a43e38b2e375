// SPDX-License-Identifier: MIT
#include "tools/midi_import/note_loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace songtool {

namespace {

// The volume and expression controllers follow the usual 40 log10 curve of
// General MIDI modules; velocity a gentler 30 log10, since the chip's notes
// have no brightness to go with their loudness, and a soft note that is also
// much quieter is lost under the others.
constexpr double velocity_curve = 30;
constexpr double controller_curve = 40;

constexpr double db_per_level_step = 0.75;

// One envelope rate: at rate 1 the level falls through its 96 dB in about
// 39 seconds, each rate above it twice as fast.
double rate_db_per_s(int rate) { return rate == 0 ? 0 : 96.0 / 39.28 * std::ldexp(1.0, rate - 1); }

} // namespace

double loudness_db(int velocity, int volume, int expression) {
    if (velocity <= 0 || volume <= 0 || expression <= 0)
        return -std::numeric_limits<double>::infinity();
    const double db = velocity_curve * std::log10(velocity / 127.0) +
                      controller_curve * std::log10(volume / 127.0) +
                      controller_curve * std::log10(expression / 127.0);
    return db < softest_db ? softest_db : db;
}

int player_volume(const Timbre &timbre, bool one_operator_drum, double db) {
    if (std::isinf(db) && db < 0) return 0;
    // The player scales the slot's loudness 63 - output level by volume/128.
    const int level = one_operator_drum ? timbre[output_level] : timbre[13 + output_level];
    const int loudest = 63 - (level & 0x3F);
    if (loudest == 0) return 127;
    int target = static_cast<int>(std::lround(loudest + db / db_per_level_step));
    if (target < 0) target = 0;
    if (target > loudest) target = loudest;
    // The smallest volume whose scaled loudness (volume x loudest + 64) / 128
    // reaches the target.
    const int volume = (target * 128 - 64 + loudest - 1) / loudest;
    return std::clamp(volume, 1, 127);
}

Fade timbre_fade(const Timbre &timbre, bool one_operator_drum) {
    const int base = one_operator_drum ? 0 : 13;
    Fade fade;
    fade.decay_db_per_s = rate_db_per_s(timbre[base + decay] & 15);
    fade.sustain_db = 3.0 * (timbre[base + sustain_level] & 15);
    if (!timbre[base + sustaining])
        fade.sustain_fade_db_per_s = rate_db_per_s(timbre[base + release] & 15);
    return fade;
}

} // namespace songtool
