// SPDX-License-Identifier: MIT
#include "tools/register_logs/log_render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/emulated_pc/sample_sink.h"
#include "platform/emulated_pc/sound_device_sink.h"
#include "platform/emulated_pc/sound_file_sink.h"
#include "platform/host/host_signals.h"
#include "tools/register_logs/log_samples.h"
#include "tools/song_files/length_text.h"
#include "tools/song_files/song_file.h"

namespace songtool {

namespace {

const std::string &shown_name(const LogRenderRequest &request) {
    return request.name.empty() ? request.log_path : request.name;
}

std::string why_too_long(const RegisterLog &log, double seconds, uint32_t rate, double longest) {
    const std::string allowed =
        "longer than the " + describe_length(longest) + " allowed (--longest HOURS allows more)";
    if (seconds > longest) return "the file lasts " + describe_length(seconds) + ", " + allowed;
    // A clock far above the chip's own makes many more samples of each
    // second: the render may make as many as the longest at the chip's own.
    const double chip_seconds = seconds * rate / pc::chip_sample_rate;
    if (chip_seconds > longest)
        return "the file's " + describe_length(seconds) + " at its " + log.chip_name +
               "'s clock of " + std::to_string(log.clock) + " Hz make as many samples as " +
               describe_length(chip_seconds) + " at the chip's own clock, " + allowed;
    return "";
}

void tell_what_is_skipped(const std::string &path, const RegisterLog &log) {
    if (log.skipped.empty()) return;
    std::string names;
    for (const std::string &name : log.skipped)
        names += (names.empty() ? "" : ", ") + name;
    fprintf(stderr, "songtool: %s: not played (the chip model is a YM3812): %s\n", path.c_str(),
            names.c_str());
}

pc::SoundFileTags sound_file_tags(const pc::Gd3Fields &tag) {
    return {tag.track, tag.game, tag.author, tag.date, tag.system};
}

// Reads the log and checks its length; an empty text, or what is wrong.
std::string read_checked(const LogRenderRequest &request, RegisterLog &log, uint32_t &rate) {
    try {
        log = read_register_log(request.log_path, request.imf_rate);
    } catch (const SourceError &e) {
        return e.message;
    } catch (const std::exception &e) {
        return e.what();
    }
    rate = (log.clock + ym3812::master_clocks_per_sample / 2) / ym3812::master_clocks_per_sample;
    const std::string too_long =
        why_too_long(log, rendered_seconds(log, request.loops), rate, request.longest_seconds);
    if (!too_long.empty()) return too_long;
    if (request.tell_skipped) tell_what_is_skipped(shown_name(request), log);
    return "";
}

// After a request to end (the break, SIGTERM, SIGHUP, noted by the host's
// signals): the unfinished output goes, and the failure says so; songtool
// ends by the request once it has cleared up (register_log_end_request).
// Another signal that ends a program ends it here.
std::string end_as_asked(std::unique_ptr<pc::SampleSink> &sink) {
    sink.reset();
    const int number = pc::signals_break_signal();
    if (number == 0) pc::signals_end_as_noted();
    return std::string("the render was ended") + (number ? " by " : "") +
           (number ? strsignal(number) : "") + "; nothing was written";
}

} // namespace

int register_log_end_request() { return pc::signals_break_signal(); }

std::string render_register_log(const LogRenderRequest &request) {
    RegisterLog log;
    uint32_t rate = 0;
    std::string wrong = read_checked(request, log, rate);
    if (!wrong.empty()) return wrong;
    std::string error;
    const auto format = request.flac ? pc::SoundFileFormat::flac : pc::SoundFileFormat::wav;
    std::unique_ptr<pc::SampleSink> sink =
        request.stream ? request.stream(static_cast<int>(rate), error)
                       : pc::open_sound_file(request.output, format, error, static_cast<int>(rate),
                                             log.chips == 2 && !request.mono ? 2 : 1,
                                             sound_file_tags(log.tag));
    if (!sink) return error;
    // A stream takes one channel.
    LogRenderRequest as_rendered = request;
    if (request.stream) as_rendered.mono = true;
    pc::signals_watch_break();
    render_log_samples(log, as_rendered, *sink, rate, [] { return pc::signals_break_pending(); });
    if (pc::signals_break_pending()) return end_as_asked(sink);
    sink->finish();
    if (!sink->failure().empty()) return sink->failure();
    if (!sink->commit())
        return sink->failure().empty() ? "cannot write " + request.output : sink->failure();
    return "";
}

std::string play_register_log(LogRenderRequest request) {
    RegisterLog log;
    uint32_t rate = 0;
    std::string wrong = read_checked(request, log, rate);
    if (!wrong.empty()) return wrong;
    // The sound device takes the chip's own rate.
    if (rate != pc::chip_sample_rate)
        return "its " + log.chip_name + "'s clock of " + std::to_string(log.clock) +
               " Hz is not the chip's own, which the sound device plays: render it into a file";
    std::string error;
    std::unique_ptr<pc::SampleSink> sink = pc::open_sound_device(error);
    if (!sink) return error;
    request.mono = true;
    pc::signals_watch_break();
    render_log_samples(log, request, *sink, rate, [] { return pc::signals_break_pending(); });
    if (pc::signals_break_pending()) return end_as_asked(sink);
    sink->finish();
    return "";
}

} // namespace songtool
