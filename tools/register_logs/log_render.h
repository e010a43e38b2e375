// SPDX-License-Identifier: MIT
// The sound of a register log (VGM, DBRAWOPL, IMF), rendered by our chip
// model alone: one chip, or two side by side (the first on the left, the
// second on the right, as cards with two chips wired them). The chips run
// at the log's clock, one sample every 72 of its clocks; each write reaches
// its chip through the card's bus (bus_pace.h) in the chip's sample that
// its time falls in.
#pragma once

#include <functional>
#include <string>

#include "platform/emulated_pc/sample_sink.h"
#include "tools/register_logs/register_log.h"
#include "tools/song_files/length_text.h"

namespace songtool {

struct LogRenderRequest {
    std::string log_path;
    // When given, the sink the render goes into in place of the output file
    // (standard output as a stream): one channel, two chips mixed.
    pc::SampleSinkOpener stream;
    std::string name; // how messages name the log; empty: by `log_path`
    std::string output;
    bool flac = false;
    // A render longer than this is refused (with a limit for a clock that
    // makes more samples than the chip's own): a few kilobytes of long
    // waits, or a clock of a gigahertz, would otherwise fill the disk.
    double longest_seconds = default_longest_seconds;
    uint32_t imf_rate = 0; // an IMF file's ticks a second; 0: by its name
    // How often a looped log's loop plays again after its first pass; after
    // the last it goes on fading out over fade_seconds. 0: to its end only.
    int loops = 1;
    bool mono = false; // two chips mixed into one channel
    bool raw = false;  // the chip's own output, without the card's high-pass of 5 Hz
    // When given: shows how far the render has got, `done` of `total`
    // seconds, every so often and at its end; the render's length is told
    // first on standard error.
    std::function<void(double done, double total)> show_progress;
    bool tell_skipped = true; // a line on standard error names what is not played
};

inline constexpr double fade_seconds = 5;

// Renders into a WAV or FLAC file; returns an empty text, or what went
// wrong. Says on standard error, once, what of the log is not played.
std::string render_register_log(const LogRenderRequest &request);

// The request to end (a signal number) that failed the last render or
// play of a log, or 0; the caller, once it has cleaned up, ends by it.
int register_log_end_request();

// Plays the log on the sound device (one channel, a request to end stops
// it); returns an empty text, or what went wrong. Only a log at the chip's
// own clock plays: the device takes the chip's own rate.
std::string play_register_log(LogRenderRequest request);

// The log's length as rendered: to its end, with `loops` more passes of its
// loop and the fade after them.
double rendered_seconds(const RegisterLog &log, int loops);

} // namespace songtool
