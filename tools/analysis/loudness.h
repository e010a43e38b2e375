// SPDX-License-Identifier: MIT
// The loudness of a render as a listener hears it, measured after EBU R 128
// (libebur128): the integrated loudness of the whole song, its loudness range
// and its true peak, and the short-term loudness along it.
#pragma once

#include <string>
#include <vector>

#include "tools/analysis/render.h"

namespace songtool {

// The samples of a render (mono, as the player writes it), from -1 to 1.
struct Render {
    unsigned rate = 0; // samples a second
    std::vector<float> samples;
};

// Reads a WAV or FLAC file that the player wrote; a multi-channel file is
// mixed down. Throws std::runtime_error when the file cannot be read.
Render read_render(const std::string &path);

struct Loudness {
    double integrated = 0; // LUFS; -HUGE_VAL for silence
    double range = 0;      // LU
    double true_peak = 0;  // dBFS, between the samples too (oversampled); -HUGE_VAL for silence
};

Loudness measure_loudness(const Render &render);
// The loudness of a WAV or FLAC file, read a block at a time: a render of
// hours takes no more memory than one of seconds. Throws
// std::runtime_error when the file cannot be read.
Loudness measure_file_loudness(const std::string &path);

// The short-term loudness (a 3-second window, LUFS) at every step of
// `step` seconds, the window ending at 1, 2, 3 ... steps.
std::vector<double> short_term_loudness(const Render &render, double step);

// The RMS level in dBFS of the samples from `from` to `to` seconds (a sine
// at full scale is -3 dBFS).
double rms_level(const Render &render, double from, double to);

// Renders a song through the player (as `songtool render` does, empty:
// the one beside this program) into a temporary WAV file and measures it
// (measure_file_loudness);
// a song longer than `longest_seconds` is refused. Throws
// std::runtime_error with what went wrong.
Loudness measure_song(const std::string &song, const std::string &player,
                      double longest_seconds = default_longest_seconds);

// "loudness: -23.0 LUFS integrated, range 4.1 LU, true peak -3.2 dBFS"
std::string describe_loudness(const Loudness &loudness);

} // namespace songtool
