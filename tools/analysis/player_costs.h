// SPDX-License-Identifier: MIT
// What each of the player's operations costs it, in timer input clocks of
// the emulated PC, taken from the player's own drivers: each operation is run
// once by the real FM and clock drivers on a freshly powered-on machine, and
// the virtual time it took is its cost (every port access is one clock, and
// nothing else takes time). The import converter plans the song's ticks
// with these figures, so that they change when the drivers do.
#pragma once

#include <cstdint>

namespace songtool {

constexpr int cost_voices = 11; // voices 0-8 melodic, 6-10 the drums in rhythm mode

struct PlayerCosts {
    uint32_t interrupt = 0;     // the timer interrupt's own work, at every tick
    uint32_t tempo = 0;         // a tempo event: the timer given its new count
    uint32_t rhythm_switch = 0; // a rhythm-mode event into the mode
    // By voice, in the mode measured. A voice that the mode does not have, or
    // that does not take an operation, costs 0 for it.
    uint32_t timbre[cost_voices] = {};
    uint32_t volume[cost_voices] = {}; // key pressure, or a note-on's new velocity
    uint32_t bend[cost_voices] = {};
    uint32_t note_on[cost_voices] = {}; // at the voice's stored volume; a drum at its tuning
    uint32_t note_off[cost_voices] = {};
};

// The costs in melodic or rhythm mode, measured at the first call of a
// process; the emulated PC is left powered on afresh.
const PlayerCosts &player_costs(bool rhythm_mode);

} // namespace songtool
