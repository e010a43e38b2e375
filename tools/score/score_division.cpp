// SPDX-License-Identifier: MIT
#include "tools/score/score_division.h"

#include <algorithm>
#include <limits>
#include <string>

#include "tools/song_files/song_file.h"

namespace songtool {

uint64_t player_tick_clocks(uint32_t division, uint32_t tempo) {
    constexpr uint64_t clocks_per_ms = 1194;
    return tempo / 1000 * clocks_per_ms / division;
}

void fit_division(Score &score) {
    uint32_t slowest = static_cast<uint32_t>(score.start_tempo);
    for (const ScoreEvent &change : score.globals)
        if (change.kind == EventKind::tempo)
            slowest = std::max(slowest, static_cast<uint32_t>(change.value));
    uint32_t factor = 1;
    while (player_tick_clocks(score.division * factor, slowest) > longest_tick_clocks)
        ++factor;
    if (factor == 1) return;

    uint64_t last = 0;
    for (const ScoreTrack &track : score.tracks)
        last = std::max<uint64_t>(last, track.end);
    for (const ScoreEvent &change : score.globals)
        last = std::max<uint64_t>(last, change.tick);
    const std::string division = std::to_string(score.division * factor);
    if (last * factor > std::numeric_limits<uint32_t>::max())
        throw SourceError(score.file, 0, 0,
                          "at its slowest tempo the player times the score at division " +
                              division + ", at which it runs past tick 4294967295");
    auto multiply = [factor](std::vector<ScoreEvent> &events) {
        for (ScoreEvent &event : events)
            event.tick *= factor;
    };
    multiply(score.globals);
    for (ScoreTrack &track : score.tracks) {
        multiply(track.events);
        track.end *= factor;
    }
    score.division = static_cast<uint16_t>(score.division * factor);
}

} // namespace songtool
