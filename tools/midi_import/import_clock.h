// SPDX-License-Identifier: MIT
// The clock of an imported song: its one tempo, its ticks in the player's
// timer clocks and the tick of each time of the source.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "clock/clock.h"
#include "platform/emulated_pc/machine.h"

namespace songtool {

// The song's clock. One tempo for the whole song, and every event placed on
// the tick nearest its time: ticks of 597 timer clocks (0.5003 ms, from 120
// beats a minute at 1000 ticks a quarter note, which the player's whole
// millisecond arithmetic keeps exact) put each event within a quarter of a
// millisecond of its time, and since every time is counted from the start,
// nothing drifts however long the song.
inline constexpr uint16_t song_division = 1000;
inline constexpr int32_t song_tempo = 500000;

// The first tick carries the mode switch and a timbre for every voice, a few
// hundred register writes; the music starts once they are done.
inline constexpr double lead_in_seconds = 0.03;

inline constexpr double timer_clock_hz = pc::timer_clock_hz;

// The timer clocks of one of the song's ticks, as the clock driver counts them.
inline uint32_t tick_clocks() {
    const uint16_t count = clock_tempo_count(song_division, song_tempo);
    return count == 0 ? 65536u : count;
}

inline double tick_seconds() { return tick_clocks() / timer_clock_hz; }

// The song's times end a little short of 2^32 ticks (24 days), where the
// player's 32-bit times would wrap.
inline constexpr double last_tick = 4.0e9;

inline uint32_t to_tick(double seconds) {
    return static_cast<uint32_t>(
        std::llround(std::min(last_tick, (seconds + lead_in_seconds) / tick_seconds())));
}

} // namespace songtool
