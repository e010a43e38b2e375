// SPDX-License-Identifier: MIT
#include "tools/analysis/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/emulated_pc/machine.h"
#include "platform/emulated_pc/sample_sink.h"
#include "platform/emulated_pc/sound_file_sink.h"
#include "tools/analysis/render.h"
#include "tools/analysis/sound_file_reader.h"
#include "ym3812/chip.h"

namespace songtool {

namespace {

struct StateDeleter {
    void operator()(ebur128_state *state) const { ebur128_destroy(&state); }
};
using Meter = std::unique_ptr<ebur128_state, StateDeleter>;

Meter make_meter(unsigned rate, int mode) {
    if (rate == 0) throw std::runtime_error("a render without a sample rate");
    Meter meter(ebur128_init(1, rate, mode));
    if (!meter) throw std::runtime_error("the loudness meter cannot start");
    return meter;
}

void feed(ebur128_state *meter, const float *samples, size_t count) {
    if (count && ebur128_add_frames_float(meter, samples, count) != EBUR128_SUCCESS)
        throw std::runtime_error("the loudness meter refused the samples");
}

double decibels(double ratio) { return ratio > 0 ? 20 * std::log10(ratio) : -HUGE_VAL; }

Loudness reading(ebur128_state *meter) {
    Loudness loudness;
    double peak = 0;
    if (ebur128_loudness_global(meter, &loudness.integrated) != EBUR128_SUCCESS ||
        ebur128_loudness_range(meter, &loudness.range) != EBUR128_SUCCESS ||
        ebur128_true_peak(meter, 0, &peak) != EBUR128_SUCCESS)
        throw std::runtime_error("the loudness meter gave no reading");
    loudness.true_peak = decibels(peak);
    return loudness;
}

constexpr int whole_song = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK;

} // namespace

Render read_render(const std::string &path) {
    SoundFileReader file(path);
    Render render;
    render.rate = file.rate();
    float block[SoundFileReader::block];
    while (size_t got = file.read(block))
        render.samples.insert(render.samples.end(), block, block + got);
    return render;
}

Loudness measure_loudness(const Render &render) {
    Meter meter = make_meter(render.rate, whole_song);
    feed(meter.get(), render.samples.data(), render.samples.size());
    return reading(meter.get());
}

Loudness measure_file_loudness(const std::string &path) {
    SoundFileReader file(path);
    Meter meter = make_meter(file.rate(), whole_song);
    float block[SoundFileReader::block];
    while (size_t got = file.read(block))
        feed(meter.get(), block, got);
    return reading(meter.get());
}

double writes_loudness(const std::vector<pc::RegisterWrite> &writes, uint64_t end) {
    Meter meter = make_meter(pc::chip_sample_rate, EBUR128_MODE_I);
    ym3812::Chip chip;
    ym3812::chip_reset(chip);
    uint64_t rendered = 0;
    // A write at virtual time t lands before the sample that t falls in.
    auto render_until = [&](uint64_t time) {
        int16_t block[4096];
        float samples[4096];
        for (uint64_t target = time / pc::clocks_per_chip_sample; rendered < target;) {
            const size_t count = static_cast<size_t>(std::min<uint64_t>(target - rendered, 4096));
            ym3812::chip_render(chip, block, count);
            for (size_t i = 0; i < count; ++i)
                samples[i] = static_cast<float>(block[i]) / 32768.0f;
            feed(meter.get(), samples, count);
            rendered += count;
        }
    };
    for (const pc::RegisterWrite &w : writes) {
        render_until(w.time);
        ym3812::chip_write(chip, w.reg, w.value);
    }
    render_until(end);
    double integrated = 0;
    if (ebur128_loudness_global(meter.get(), &integrated) != EBUR128_SUCCESS)
        throw std::runtime_error("the loudness meter gave no reading");
    return integrated;
}

std::string scale_to_loudness(const std::string &path, double target) {
    try {
        const double now = measure_file_loudness(path).integrated;
        if (!std::isfinite(now)) return "a silent render has no loudness to scale";
        const double gain = std::pow(10.0, (target - now) / 20);
        SoundFileReader file(path);
        const bool flac = path.size() >= 5 && path.compare(path.size() - 5, 5, ".flac") == 0;
        std::string error;
        std::unique_ptr<pc::SampleSink> sink =
            pc::open_sound_file(path, flac ? pc::SoundFileFormat::flac : pc::SoundFileFormat::wav,
                                error, static_cast<int>(file.rate()));
        if (!sink) return error;
        float block[SoundFileReader::block];
        int16_t scaled[SoundFileReader::block];
        while (size_t got = file.read(block)) {
            for (size_t i = 0; i < got; ++i)
                scaled[i] = static_cast<int16_t>(
                    std::clamp(std::lround(block[i] * 32768.0 * gain), -32768L, 32767L));
            sink->take(scaled, got);
        }
        sink->finish();
        if (!sink->failure().empty()) return sink->failure();
        if (!sink->commit())
            return sink->failure().empty() ? "cannot write " + path : sink->failure();
        return "";
    } catch (const std::runtime_error &e) {
        return e.what();
    }
}

std::vector<double> short_term_loudness(const Render &render, double step) {
    Meter meter = make_meter(render.rate, EBUR128_MODE_S);
    size_t stride = std::max<size_t>(1, static_cast<size_t>(std::lround(step * render.rate)));
    std::vector<double> levels;
    for (size_t at = 0; at + stride <= render.samples.size(); at += stride) {
        feed(meter.get(), render.samples.data() + at, stride);
        double level = -HUGE_VAL;
        ebur128_loudness_shortterm(meter.get(), &level);
        levels.push_back(level);
    }
    return levels;
}

double rms_level(const Render &render, double from, double to) {
    auto index = [&](double seconds) {
        double at = std::clamp(seconds * render.rate, 0.0, double(render.samples.size()));
        return static_cast<size_t>(at);
    };
    size_t begin = index(from), end = index(to);
    if (end <= begin) return -HUGE_VAL;
    double energy = 0;
    for (size_t i = begin; i < end; ++i)
        energy += double(render.samples[i]) * render.samples[i];
    return 10 * std::log10(energy / double(end - begin) + 1e-30);
}

Loudness measure_song(const std::string &song, const std::string &player, double longest_seconds) {
    TemporaryOutput wav(".wav");
    RenderRequest request;
    request.song = song;
    request.output = wav.path;
    request.kind = "wav";
    request.player = player;
    request.longest_seconds = longest_seconds;
    std::string failure = render_song(request);
    if (!failure.empty()) throw std::runtime_error(failure);
    return measure_file_loudness(wav.path);
}

std::string describe_loudness(const Loudness &loudness) {
    char text[128];
    snprintf(text, sizeof text,
             "loudness: %.1f LUFS integrated, range %.1f LU, true peak %.1f dBFS",
             loudness.integrated, loudness.range, loudness.true_peak);
    return text;
}

} // namespace songtool
