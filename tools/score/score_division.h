// SPDX-License-Identifier: MIT
// The division a compiled score is written at. The player's timer waits at
// most 65536 of its clocks (54.9 ms) for one tick; a tick that a slow tempo
// at a small division makes longer plays short, and the song too fast. Such
// a score is written at the smallest multiple of its division at which the
// slowest tempo's tick fits, every tick multiplied alike, so that it sounds
// as written.
#pragma once

#include <cstdint>

#include "tools/score/score_reader.h"

namespace songtool {

// The timer clocks of one tick at `division` and `tempo` (microseconds a
// quarter note) as the player's clock driver computes them (the tempo cut to
// whole milliseconds, at 1194 clocks a millisecond), before it brings them
// into the timer's range.
uint64_t player_tick_clocks(uint32_t division, uint32_t tempo);

// The most timer clocks that the player waits for one tick.
inline constexpr uint64_t longest_tick_clocks = 65536;

// Multiplies the score's division and every tick of it by the smallest
// whole factor at which each of its tempos has a tick the timer can wait.
// Throws SourceError when the multiplied ticks would run past the player's
// 32-bit times.
void fit_division(Score &score);

} // namespace songtool
