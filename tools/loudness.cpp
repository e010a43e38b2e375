#include "loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/pc/sound_file_library.h"
#include "render.h"

namespace songtool {

namespace {

struct StateDeleter {
    void operator()(ebur128_state *state) const { ebur128_destroy(&state); }
};
using Meter = std::unique_ptr<ebur128_state, StateDeleter>;

Meter make_meter(const Render &render, int mode) {
    if (render.rate == 0) throw std::runtime_error("a render without a sample rate");
    Meter meter(ebur128_init(1, render.rate, mode));
    if (!meter) throw std::runtime_error("the loudness meter cannot start");
    return meter;
}

void feed(ebur128_state *meter, const float *samples, size_t count) {
    if (count && ebur128_add_frames_float(meter, samples, count) != EBUR128_SUCCESS)
        throw std::runtime_error("the loudness meter refused the samples");
}

double decibels(double ratio) { return ratio > 0 ? 20 * std::log10(ratio) : -HUGE_VAL; }

} // namespace

Render read_render(const std::string &path) {
    std::string error;
    const pc::SoundFileLibrary *sndfile = pc::sound_file_library(error);
    if (!sndfile) throw std::runtime_error("cannot read the sound file " + path + ": " + error);
    SF_INFO info{};
    SNDFILE *file = sndfile->sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot read the sound file " + path + ": " +
                                 sndfile->sf_strerror(nullptr));
    Render render;
    render.rate = static_cast<unsigned>(info.samplerate);
    int channels = std::max(1, info.channels);
    std::vector<float> frames(4096 * static_cast<size_t>(channels));
    sf_count_t got;
    while ((got = sndfile->sf_readf_float(file, frames.data(), 4096)) > 0) {
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += frames[static_cast<size_t>(i * channels + c)];
            render.samples.push_back(sum / static_cast<float>(channels));
        }
    }
    sndfile->sf_close(file);
    return render;
}

Loudness measure_loudness(const Render &render) {
    Meter meter = make_meter(render, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    feed(meter.get(), render.samples.data(), render.samples.size());
    Loudness loudness;
    double peak = 0;
    if (ebur128_loudness_global(meter.get(), &loudness.integrated) != EBUR128_SUCCESS ||
        ebur128_loudness_range(meter.get(), &loudness.range) != EBUR128_SUCCESS ||
        ebur128_true_peak(meter.get(), 0, &peak) != EBUR128_SUCCESS)
        throw std::runtime_error("the loudness meter gave no reading");
    loudness.true_peak = decibels(peak);
    return loudness;
}

std::vector<double> short_term_loudness(const Render &render, double step) {
    Meter meter = make_meter(render, EBUR128_MODE_S);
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
    return measure_loudness(read_render(wav.path));
}

std::string describe_loudness(const Loudness &loudness) {
    char text[128];
    snprintf(text, sizeof text,
             "loudness: %.1f LUFS integrated, range %.1f LU, true peak %.1f dBFS",
             loudness.integrated, loudness.range, loudness.true_peak);
    return text;
}

} // namespace songtool
