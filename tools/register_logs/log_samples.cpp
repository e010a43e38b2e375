// SPDX-License-Identifier: MIT
#include "tools/register_logs/log_samples.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/emulated_pc/output_stage.h"
#include "platform/host/wall_clock.h"
#include "tools/register_logs/bus_pace.h"
#include "tools/song_files/length_text.h"

namespace songtool {

namespace {

constexpr uint64_t progress_interval_ms = 200;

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

} // namespace

void render_log_samples(const RegisterLog &log, const LogRenderRequest &request,
                        pc::SampleSink &sink, uint32_t rate, bool (*stopped)()) {
    auto stop = [&] { return (stopped && stopped()) || !sink.failure().empty(); };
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
        fprintf(stderr, "%s lasts %s\n",
                (request.name.empty() ? request.log_path : request.name).c_str(),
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
    while (!stop() && writes.next(write)) {
        const uint64_t at = bus.place(chip_sample(write.time));
        if (at >= end) break;
        step(at);
        render->write(write);
    }
    // The rest in steps, so that the progress moves and a request is seen.
    while (!stop() && render->rendered() < end)
        step(std::min(end, render->rendered() + rate / 5));
    if (request.show_progress) {
        if (!stop()) request.show_progress(seconds, seconds);
        fputc('\n', stderr);
    }
}

double rendered_seconds(const RegisterLog &log, int loops) {
    return double(rendered_units(log, loops)) / log.time_rate;
}

} // namespace songtool
