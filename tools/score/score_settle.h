// SPDX-License-Identifier: MIT
// The settle pass of the score compiler, between reading a score and writing
// its song: every event is checked against the rhythm mode and the bend
// range in force at its tick, bends become the player's 14-bit values, and
// every voice's timbre is sent again after each change of mode (a change of
// mode reloads every slot with its default).
#pragma once

#include "tools/score/score_reader.h"

namespace songtool {

// Throws SourceError at the word of an event that the player cannot take.
void settle_score(Score &score);

} // namespace songtool
