// SPDX-License-Identifier: MIT
#include "tools/analysis/timbre_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "tools/analysis/loudness.h"
#include "tools/analysis/render.h"
#include "tools/score/score.h"
#include "tools/score/score_lexer.h"

namespace songtool {

namespace {

constexpr int partial_count = 13;
constexpr double hold_seconds = 3; // a whole note at 80 quarters a minute
constexpr double window = 0.010;   // of the envelope

// The level in dB of the component at `hertz` of samples [begin, end), by
// the Goertzel recurrence over a Hann window.
double component_level(const Render &render, size_t begin, size_t end, double hertz) {
    double w = 2 * M_PI * hertz / render.rate;
    double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0, weight = 0;
    size_t n = end - begin;
    for (size_t i = 0; i < n; ++i) {
        double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n));
        double s = render.samples[begin + i] * hann + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
        weight += hann;
    }
    double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 10 * std::log10(power / (weight * weight) + 1e-30);
}

// The partials over `from` to `to` seconds after the onset, against the
// strongest of them.
std::vector<double> partials(const Render &render, size_t onset, double from, double to,
                             double hertz) {
    size_t begin = onset + static_cast<size_t>(from * render.rate);
    size_t end = std::min(render.samples.size(), onset + static_cast<size_t>(to * render.rate));
    std::vector<double> levels;
    if (end < begin + 16) return levels;
    for (size_t k = 0; k < partial_count; ++k)
        levels.push_back(component_level(render, begin, end, partial_multiple(k) * hertz));
    double top = *std::max_element(levels.begin(), levels.end());
    for (double &level : levels)
        level -= top;
    return levels;
}

} // namespace

double partial_multiple(size_t i) { return i == 0 ? 0.5 : double(i); }

TimbreSound measure_timbre(const std::string &bank, const std::string &name,
                           const std::string &note, const std::string &player) {
    const std::optional<int> key = parse_note_name(note);
    if (!key) throw TimbreError("'" + note + "' is not a note, like c4 or f#3");
    if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos)
        throw TimbreError("'" + name + "' is no timbre's name");
    // The score is the program's own: what it refuses is said of the timbre
    // (its second line) or the note (its third), not of the score.
    const std::string score = "tempo 80\ntrack note voice 0 instrument " + name +
                              "\n  v127 gate 100 " + note + "/1 r/1\n";
    const std::string own_score = "(the timbre's score)";
    std::vector<uint8_t> compiled;
    try {
        compiled = compile_score(own_score, score, {bank});
    } catch (const SourceError &e) {
        if (e.file != own_score) throw;
        throw TimbreError(e.line == 2 ? bank + ": " + e.message : e.message);
    }
    TemporaryOutput song(".dat");
    write_file(song.path, compiled);
    TemporaryOutput wav(".wav");
    RenderRequest request;
    request.song = song.path;
    request.output = wav.path;
    request.kind = "wav";
    request.player = player;
    std::string failure = render_song(request);
    if (!failure.empty()) throw std::runtime_error(failure);
    Render render = read_render(wav.path);

    TimbreSound sound;
    sound.held = hold_seconds;
    sound.key = *key;
    sound.hertz = 440 * std::pow(2.0, (sound.key - 69) / 12.0);

    // The note starts with the first sound after the player's start-up.
    size_t onset = 0;
    while (onset < render.samples.size() && std::fabs(render.samples[onset]) < 1e-4f)
        ++onset;
    double start = double(onset) / render.rate;

    sound.partials = partials(render, onset, 0.030, 0.230, sound.hertz);
    sound.late_partials = partials(render, onset, 0.500, 0.700, sound.hertz);

    std::vector<double> envelope;
    for (double t = start; t + window <= double(render.samples.size()) / render.rate; t += window)
        envelope.push_back(rms_level(render, t, t + window));
    if (envelope.empty()) return sound;
    size_t held_steps = static_cast<size_t>(hold_seconds / window);
    size_t top = static_cast<size_t>(
        std::max_element(envelope.begin(),
                         envelope.begin() + std::min(held_steps, envelope.size())) -
        envelope.begin());
    sound.peak = envelope[top];
    sound.peak_time = double(top) * window;
    auto first_below = [&](size_t from, size_t to, double level) -> double {
        for (size_t k = from; k < std::min(to, envelope.size()); ++k)
            if (envelope[k] < level) return double(k - from) * window;
        return -1;
    };
    sound.fall_20 = first_below(top, held_steps, sound.peak - 20);
    sound.fall_40 = first_below(top, held_steps, sound.peak - 40);
    sound.release_40 = first_below(held_steps, envelope.size(), sound.peak - 40);
    return sound;
}

std::string describe_timbre(const std::string &name, const TimbreSound &sound) {
    char line[160];
    std::string out;
    snprintf(line, sizeof line, "%s: key %d (%.1f Hz), held %.0f s\n", name.c_str(), sound.key,
             sound.hertz, sound.held);
    out += line;
    auto list = [&](const char *when, const std::vector<double> &levels) {
        out += std::string("partials ") + when + " (dB under the strongest):";
        for (size_t i = 0; i < levels.size(); ++i) {
            snprintf(line, sizeof line, " %gx %.0f", partial_multiple(i), levels[i]);
            out += (i ? "," : "") + std::string(line);
        }
        out += "\n";
    };
    list("at 30-230 ms", sound.partials);
    list("at 0.5-0.7 s", sound.late_partials);
    auto seconds = [](double value) {
        char text[32];
        if (value < 0) return std::string("never");
        snprintf(text, sizeof text, "%.2f s", value);
        return std::string(text);
    };
    snprintf(line, sizeof line, "envelope: peak %.1f dBFS at %.3f s; ", sound.peak,
             sound.peak_time);
    out += line;
    out += "20 dB down " + seconds(sound.fall_20) + " and 40 dB down " + seconds(sound.fall_40) +
           " after it while held; 40 dB under the peak " + seconds(sound.release_40) +
           " after the key-off\n";
    return out;
}

} // namespace songtool
