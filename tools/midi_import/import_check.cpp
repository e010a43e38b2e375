// SPDX-License-Identifier: MIT
#include "tools/midi_import/import_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/emulated_pc/vgm_output.h"
#include "tools/analysis/player_run.h"
#include "tools/midi_import/voice_allocation.h"

namespace songtool {

namespace {

// How far from its time a key-on is still taken for a note.
constexpr double window = 0.02;

} // namespace

std::vector<KeyOn> key_ons(const CaptureNotes &capture) {
    std::vector<KeyOn> result;
    for (const SoundingNote &n : capture.notes)
        result.push_back({n.start, n.voice});
    return result;
}

TimingCheck check_timing(const ImportReport &report, const std::vector<KeyOn> &ons,
                         double late_ms) {
    TimingCheck check;
    // A note's time in the capture and the key-on matched to it (NaN: none).
    struct Expected {
        double seconds;
        double stroke;
    };
    std::vector<std::vector<Expected>> expected(voice_limit);
    std::vector<std::vector<double>> heard(voice_limit);
    for (const KeyOn &k : ons)
        heard[static_cast<size_t>(k.voice)].push_back(k.seconds);
    for (std::vector<double> &times : heard)
        std::sort(times.begin(), times.end());
    // The capture's start: where the first note placed sounds.
    const ImportedNote *first = nullptr;
    for (const ImportedNote &n : report.notes)
        if (n.voice >= 0 && !n.merged && (!first || n.seconds < first->seconds)) first = &n;
    if (!first || heard[static_cast<size_t>(first->voice)].empty()) return check;
    const double start = heard[static_cast<size_t>(first->voice)][0] - first->seconds;
    for (const ImportedNote &n : report.notes)
        if (n.voice >= 0) {
            if (!n.merged)
                expected[static_cast<size_t>(n.voice)].push_back({n.seconds + start, NAN});
            ++check.placed;
        }
    std::vector<double> differences;
    for (size_t v = 0; v < expected.size(); ++v) {
        std::sort(expected[v].begin(), expected[v].end(),
                  [](const Expected &a, const Expected &b) { return a.seconds < b.seconds; });
        size_t h = 0;
        int matched = 0;
        for (Expected &e : expected[v]) {
            while (h < heard[v].size() && heard[v][h] < e.seconds - window)
                ++h;
            if (h < heard[v].size() && heard[v][h] <= e.seconds + window) {
                e.stroke = heard[v][h];
                differences.push_back(e.stroke - e.seconds);
                ++h;
                ++matched;
            }
        }
        check.heard += matched;
        check.extra += static_cast<int>(heard[v].size()) - matched;
    }
    // A note merged into another's stroke is heard in the stroke of the note
    // of its voice struck at once with it, if that one is heard.
    for (const ImportedNote &n : report.notes) {
        if (!n.merged || n.voice < 0) continue;
        const double e = n.seconds + start;
        const std::vector<Expected> &strokes = expected[static_cast<size_t>(n.voice)];
        auto x = std::lower_bound(strokes.begin(), strokes.end(), e - same_stroke_seconds,
                                  [](const Expected &a, double t) { return a.seconds <= t; });
        const Expected *stroke = nullptr;
        for (; x != strokes.end() && x->seconds < e + same_stroke_seconds; ++x)
            if (!std::isnan(x->stroke) &&
                (!stroke || std::fabs(x->seconds - e) < std::fabs(stroke->seconds - e)))
                stroke = &*x;
        if (stroke) {
            differences.push_back(stroke->stroke - e);
            ++check.heard;
        }
    }
    if (differences.empty()) return check;
    std::vector<double> sorted = differences;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2),
                     sorted.end());
    check.offset = start + sorted[sorted.size() / 2];
    std::vector<double> errors;
    for (double d : differences)
        errors.push_back(std::fabs(d + start - check.offset) * 1000);
    std::sort(errors.begin(), errors.end());
    check.median_error_ms = errors[errors.size() / 2];
    check.worst_error_ms = errors.back();
    check.late_notes =
        static_cast<int>(errors.end() - std::upper_bound(errors.begin(), errors.end(), late_ms));
    return check;
}

PlayedImport play_import(const ImportResult &import, double late_ms) {
    PlayerRun run = run_player(import.song);
    if (!run.played) throw std::runtime_error("the player's loader refuses the converted song");
    std::vector<ChipWrite> writes;
    writes.reserve(run.writes.size());
    for (const pc::RegisterWrite &w : run.writes)
        writes.push_back({pc::vgm_sample_of(w.time), w.reg, w.value});
    const double seconds = double(pc::vgm_sample_of(run.end_clock)) / vgm_sample_rate;
    PlayedImport played;
    played.timing = check_timing(import.report, key_ons(capture_notes(writes, seconds)), late_ms);
    played.dropped_ticks = dropped_ticks(run);
    return played;
}

std::string describe_playback(const PlayedImport &played) {
    const TimingCheck &t = played.timing;
    char line[200];
    snprintf(line, sizeof line,
             "played:         %llu ticks dropped; %d of %d notes placed heard, the worst %.3f ms "
             "from its time (median %.3f ms)\n",
             static_cast<unsigned long long>(played.dropped_ticks), t.heard, t.placed,
             t.worst_error_ms, t.median_error_ms);
    return line;
}

} // namespace songtool
