// SPDX-License-Identifier: MIT
#include "tools/analysis/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "tools/analysis/render.h"
#include "tools/analysis/sound_file_reader.h"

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
