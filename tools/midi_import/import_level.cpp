// SPDX-License-Identifier: MIT
#include "tools/midi_import/import_level.h"

#include <algorithm>
#include <cmath>

#include "tools/analysis/loudness.h"
#include "tools/analysis/player_run.h"

namespace songtool {

namespace {

// Close enough to the target to stop, and the imports tried at most.
constexpr double close_enough_lu = 0.5;
constexpr int most_tries = 5;
// A gain no level of a MIDI file needs: past it the song is as loud or as
// soft as the chip makes it.
constexpr double widest_gain_db = 60;

// The part of a song that its level is measured over: its first hour, so
// that a file whose tracks run on for hours is levelled in moments.
constexpr double measured_seconds = 3600;

double render_loudness(const ImportResult &result) {
    PlayLimits limits;
    limits.clocks = static_cast<uint64_t>(measured_seconds * pc::timer_clock_hz);
    const PlayerRun run = result.images.empty() ? run_player(result.song, limits)
                                                : run_player_chain(result.images, limits);
    if (!run.played) return -HUGE_VAL;
    return writes_loudness(run.writes, run.end_clock);
}

} // namespace

ImportResult import_levelled(const std::vector<uint8_t> &midi, const ImportOptions &options) {
    ImportOptions tried = options;
    ImportResult best = import_midi(midi, tried);
    if (!options.level) return best;
    double best_loudness = render_loudness(best);
    double best_gain = tried.gain_db;
    double loudness = best_loudness;
    for (int i = 1; i < most_tries && std::isfinite(loudness); ++i) {
        if (std::fabs(loudness - loudness_target) <= close_enough_lu) break;
        const double gain =
            std::clamp(tried.gain_db + loudness_target - loudness, -widest_gain_db, widest_gain_db);
        if (std::fabs(gain - tried.gain_db) < 0.05) break;
        const bool louder = gain > tried.gain_db;
        tried.gain_db = gain;
        ImportResult next = import_midi(midi, tried);
        const double next_loudness = render_loudness(next);
        // Louder asked, hardly louder given: the loudest notes are at the top.
        const bool held_back = louder && next_loudness < loudness + 0.1;
        if (std::fabs(next_loudness - loudness_target) <
            std::fabs(best_loudness - loudness_target)) {
            best = std::move(next);
            best_loudness = next_loudness;
            best_gain = gain;
        }
        loudness = next_loudness;
        if (held_back) break;
    }
    if (std::isfinite(best_loudness)) {
        best.report.gain_db = best_gain;
        best.report.loudness = best_loudness;
    }
    return best;
}

} // namespace songtool
