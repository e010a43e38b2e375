// SPDX-License-Identifier: MIT
// The steps by which an import too large for one song file is thinned until
// it fits, each leaving out more than the one before.
#pragma once

#include <limits>

namespace songtool {

// When timbre loads are thinned, a voice keeps a timbre that a note asked for
// this recently.
inline constexpr double keep_timbres_seconds = 2.0;

// How much of the song is left out when it does not fit, step by step.
struct Thinning {
    const char *told = nullptr; // what the report says of this step
    int bend_step = 1;          // bends rounded to this many of the player's steps
    double change_gap = 0;      // seconds between a voice's volume or bend changes
    bool changes = true;        // volume and bend changes while a note sounds
    bool names = true;          // instrument names beside the timbres
    bool zero_velocity_offs = false;
    double timbre_hold_seconds = 0; // timbres kept on their voices, see TimbreKeeping
    double quiet_share = 0;         // the share of notes left out, the quietest first
    double end_seconds = std::numeric_limits<double>::infinity(); // notes from here on left out
};

inline const Thinning thinning_steps[] = {
    {},
    {"note-offs written as note-ons of velocity 0 (each note then carries its volume)", 1, 0, true,
     true, true},
    {"instrument and track names", 1, 0, true, false, true},
    {"fine pitch bends (rounded to 1/128 of the range, 10 ms apart)", 2, 0.010, true, false, true},
    {"volume and bend changes closer than 40 ms", 4, 0.040, true, false, true},
    {"volume and bend changes while notes sound", 4, 0.040, false, false, true},
    {"timbre loads (timbres kept on their voices, a note of the same timbre making way)", 4, 0.040,
     false, false, true, keep_timbres_seconds},
    {"", 4, 0.040, false, false, true, keep_timbres_seconds, 0.05},
    {"", 4, 0.040, false, false, true, keep_timbres_seconds, 0.10},
};

} // namespace songtool
