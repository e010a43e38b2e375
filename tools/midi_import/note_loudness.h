// SPDX-License-Identifier: MIT
// Loudness of imported notes: a MIDI note's velocity with its channel's
// volume and expression as a level in dB, on a curve that keeps soft
// passages audible (about 40 dB from the loudest to the softest note, where
// the player's volume alone spans 47 dB in 63 steps of 0.75 dB); and the
// player's volume (0-127) that gives a level on a voice with a timbre.
#pragma once

#include "tools/song_files/song_file.h"

namespace songtool {

// The softest level a note that sounds at all is given.
constexpr double softest_db = -40;

// 0 for velocity, volume and expression at 127; minus infinity when any is 0.
double loudness_db(int velocity, int volume, int expression);

// The volume that sets the voice's level `db` (at most 0) below the loudest
// its timbre gives. A drum of one operator in rhythm mode takes its level
// from the modulator's values.
int player_volume(const Timbre &timbre, bool one_operator_drum, double db);

// How a held note of the timbre fades, in dB, as the carrier's envelope
// runs: the decay rate down to the sustain level, then the release rate
// when the timbre does not hold at its sustain level.
struct Fade {
    double decay_db_per_s = 0;
    double sustain_db = 0;
    double sustain_fade_db_per_s = 0;
};
Fade timbre_fade(const Timbre &timbre, bool one_operator_drum);

} // namespace songtool
