// How the notes that a capture of the player sounds (capture_notes.h) line
// up with the notes of an import, and how far each is from its time.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "capture_notes.h"
#include "midi_import.h"

namespace {

struct KeyOn {
    double seconds;
    int voice; // 0-8 melodic, 6-10 the drums in rhythm mode
};

inline std::vector<KeyOn> key_ons(const songtool::CaptureNotes &capture) {
    std::vector<KeyOn> result;
    for (const songtool::SoundingNote &n : capture.notes)
        result.push_back({n.start, n.voice});
    return result;
}

struct TimingCheck {
    int placed = 0;    // notes the import placed on a voice
    int heard = 0;     // of them, matched by a key-on of their voice
    int extra = 0;     // key-ons no note asked for
    double offset = 0; // seconds from the source's time to the capture's (the median)
    double median_error_ms = 0;
    double worst_error_ms = 0;
};

// Matches, voice by voice, each note placed on a voice to the first key-on
// of that voice near its time (the song's start is its lead-in and the
// player's first tick after the source's), and measures each one's time
// against the source's, taking the median offset as the capture's start.
inline TimingCheck check_timing(const songtool::ImportReport &report,
                                const std::vector<KeyOn> &ons) {
    constexpr double window = 0.02;
    TimingCheck check;
    std::vector<std::vector<double>> expected(11), heard(11);
    for (const KeyOn &k : ons)
        heard[static_cast<size_t>(k.voice)].push_back(k.seconds);
    // The capture's start: where the first note placed sounds.
    const songtool::ImportedNote *first = nullptr;
    for (const songtool::ImportedNote &n : report.notes)
        if (n.voice >= 0 && !n.merged && (!first || n.seconds < first->seconds)) first = &n;
    if (!first || heard[static_cast<size_t>(first->voice)].empty()) return check;
    const double start = heard[static_cast<size_t>(first->voice)][0] - first->seconds;
    for (const songtool::ImportedNote &n : report.notes)
        if (n.voice >= 0) {
            if (!n.merged) expected[static_cast<size_t>(n.voice)].push_back(n.seconds + start);
            ++check.placed;
        }
    std::vector<double> differences;
    for (size_t v = 0; v < 11; ++v) {
        std::sort(expected[v].begin(), expected[v].end());
        size_t h = 0;
        int matched = 0;
        for (double e : expected[v]) {
            while (h < heard[v].size() && heard[v][h] < e - window)
                ++h;
            if (h < heard[v].size() && heard[v][h] <= e + window) {
                differences.push_back(heard[v][h] - e);
                ++h;
                ++matched;
            }
        }
        check.heard += matched;
        check.extra += static_cast<int>(heard[v].size()) - matched;
    }
    // A note merged into another's stroke is heard in that stroke.
    for (const songtool::ImportedNote &n : report.notes) {
        if (!n.merged || n.voice < 0) continue;
        const std::vector<double> &strokes = heard[static_cast<size_t>(n.voice)];
        const double e = n.seconds + start;
        auto near = std::lower_bound(strokes.begin(), strokes.end(), e - window);
        if (near != strokes.end() && *near <= e + window) {
            differences.push_back(*near - e);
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
    return check;
}

} // namespace
