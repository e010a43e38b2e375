// SPDX-License-Identifier: MIT
#include "tools/register_logs/log_render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/emulated_pc/output_stage.h"
#include "platform/emulated_pc/sample_sink.h"
#include "platform/emulated_pc/sound_device_sink.h"
#include "platform/emulated_pc/sound_file_sink.h"
#include "platform/host/host_signals.h"
#include "platform/host/wall_clock.h"
#include "tools/register_logs/bus_pace.h"
#include "tools/song_files/length_text.h"
#include "tools/song_files/song_file.h"

namespace songtool {

namespace {

constexpr uint64_t progress_interval_ms = 200;

const std::string &shown_name(const LogRenderRequest &request) {
    return request.name.empty() ? request.log_path : request.name;
}

// The log's writes as they play: all of it once, then its loop again and
// again, each pass later by the loop's length.
class PlayedWrites {
  public:
    explicit PlayedWrites(const RegisterLog &log) : log_(log) {}

    // The next write; false when there is none (a log without a loop, or
    // whose loop holds no write, ends).
    bool next(LogWrite &write) {
        if (index_ == log_.writes.size()) {
            if (!log_.loops || log_.loop_write >= log_.writes.size()) return false;
            index_ = log_.loop_write;
            offset_ += log_.length - log_.loop_time;
        }
        write = log_.writes[index_++];
        write.time += offset_;
        return true;
    }

  private:
    const RegisterLog &log_;
    size_t index_ = 0;
    uint64_t offset_ = 0;
};

// The chips and what they have rendered: through the card's output stage
// (one for each channel) unless raw, with the loop's fade at the end.
class ChipRender {
  public:
    ChipRender(const RegisterLog &log, pc::SampleSink &sink, const LogRenderRequest &request,
               int rate, uint64_t fade_start, uint64_t end)
        : log_(log), sink_(sink), chips_(log.chips), stereo_(log.chips == 2 && !request.mono),
          raw_(request.raw), stage_{pc::OutputStage(rate), pc::OutputStage(rate)},
          fade_start_(fade_start), end_(end) {
        for (ym3812::Chip &chip : chip_)
            ym3812::chip_reset(chip);
    }

    void write(const LogWrite &w) {
        uint8_t value = w.value;
        // A YM3526 has no wave select: its enable bit never reaches the chip.
        if (!log_.wave_select && w.reg == 0x01) value &= static_cast<uint8_t>(~0x20);
        ym3812::chip_write(chip_[w.chip], w.reg, value);
    }

    void render_until(uint64_t target) {
        while (rendered_ < target) {
            const size_t count = static_cast<size_t>(std::min<uint64_t>(target - rendered_, block));
            for (int c = 0; c < chips_; ++c)
                ym3812::chip_render(chip_[c], samples_[c], count);
            // Two chips into one channel: their sum, as one output wires them.
            if (chips_ == 2 && !stereo_)
                for (size_t i = 0; i < count; ++i)
                    samples_[0][i] = static_cast<int16_t>(
                        std::clamp<int32_t>(samples_[0][i] + samples_[1][i], INT16_MIN, INT16_MAX));
            const int channels = stereo_ ? 2 : 1;
            for (int c = 0; c < channels; ++c) {
                if (!raw_) stage_[c].filter(samples_[c], count);
                for (size_t i = 0; i < count; ++i)
                    out_[i * channels + c] = faded(samples_[c][i], rendered_ + i);
            }
            sink_.take(out_, count * channels);
            rendered_ += count;
        }
    }

    uint64_t rendered() const { return rendered_; }

  private:
    static constexpr size_t block = 4096;

    // The fade is a straight line from full level at its start to silence
    // at the end.
    int16_t faded(int16_t sample, uint64_t at) const {
        if (at < fade_start_) return sample;
        const int64_t left = static_cast<int64_t>(end_ - at);
        return static_cast<int16_t>(sample * left / static_cast<int64_t>(end_ - fade_start_));
    }

    const RegisterLog &log_;
    pc::SampleSink &sink_;
    const int chips_;
    const bool stereo_;
    const bool raw_; // the chip's own output, without the card's output stage
    pc::OutputStage stage_[2];
    const uint64_t fade_start_, end_;
    ym3812::Chip chip_[2];
    int16_t samples_[2][block];
    int16_t out_[2 * block];
    uint64_t rendered_ = 0;
};

uint64_t loop_length(const RegisterLog &log) { return log.loops ? log.length - log.loop_time : 0; }

// The log's time units of the render: its end, the loops, and the fade.
uint64_t rendered_units(const RegisterLog &log, int loops) {
    uint64_t units = log.length + uint64_t(loops) * loop_length(log);
    if (log.loops && loops > 0) units += static_cast<uint64_t>(fade_seconds * log.time_rate);
    return units;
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

// The log's sound into `sink` at `rate` samples a second, the progress
// shown as asked; stops early at a request to end.
void render_into(const RegisterLog &log, const LogRenderRequest &request, pc::SampleSink &sink,
                 uint32_t rate) {
    // The chip's sample that a time of the log's grid falls in.
    auto chip_sample = [&](uint64_t time) {
        return static_cast<uint64_t>(static_cast<unsigned __int128>(time) * log.clock /
                                     (uint64_t{ym3812::master_clocks_per_sample} * log.time_rate));
    };
    const uint64_t units = rendered_units(log, request.loops);
    const uint64_t end = chip_sample(units);
    const bool fades = log.loops && request.loops > 0;
    const uint64_t fade_start =
        fades ? chip_sample(units - static_cast<uint64_t>(fade_seconds * log.time_rate)) : end;
    auto render =
        std::make_unique<ChipRender>(log, sink, request, static_cast<int>(rate), fade_start, end);
    const double seconds = rendered_seconds(log, request.loops);
    if (request.show_progress)
        fprintf(stderr, "%s lasts %s\n", shown_name(request).c_str(),
                describe_length(seconds).c_str());
    uint64_t last_shown_ms = 0;
    auto step = [&](uint64_t target) {
        render->render_until(target);
        if (request.show_progress && pc::wall_clock_ms() - last_shown_ms >= progress_interval_ms) {
            last_shown_ms = pc::wall_clock_ms();
            request.show_progress(double(render->rendered()) / rate, seconds);
        }
    };
    PlayedWrites writes(log);
    BusPace bus;
    LogWrite write;
    while (!pc::signals_break_pending() && writes.next(write)) {
        const uint64_t at = bus.place(chip_sample(write.time));
        if (at >= end) break;
        step(at);
        render->write(write);
    }
    // The rest in steps, so that the progress moves and a request is seen.
    while (!pc::signals_break_pending() && render->rendered() < end)
        step(std::min(end, render->rendered() + rate / 5));
    if (request.show_progress) {
        if (!pc::signals_break_pending()) request.show_progress(seconds, seconds);
        fputc('\n', stderr);
    }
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

double rendered_seconds(const RegisterLog &log, int loops) {
    return double(rendered_units(log, loops)) / log.time_rate;
}

std::string render_register_log(const LogRenderRequest &request) {
    RegisterLog log;
    uint32_t rate = 0;
    std::string wrong = read_checked(request, log, rate);
    if (!wrong.empty()) return wrong;
    std::string error;
    std::unique_ptr<pc::SampleSink> sink = pc::open_sound_file(
        request.output, request.flac ? pc::SoundFileFormat::flac : pc::SoundFileFormat::wav, error,
        static_cast<int>(rate), log.chips == 2 && !request.mono ? 2 : 1, sound_file_tags(log.tag));
    if (!sink) return error;
    pc::signals_watch_break();
    render_into(log, request, *sink, rate);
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
    render_into(log, request, *sink, rate);
    if (pc::signals_break_pending()) return end_as_asked(sink);
    sink->finish();
    return "";
}

} // namespace songtool
