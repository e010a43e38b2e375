// The real player, run in process on the emulated PC in fast mode: what
// tunbox does from power-on to its end, on a song's bytes (the card detected
// and initialised, the loader's layout check, the timer taken over, the song
// played by the sequencer in the timer interrupt while the control loop
// waits for keys, the timer given back), without ending the process. The
// times and counts taken from it are the player's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/emulated_pc.h"

namespace songtool {

// The track table after a timer interrupt at which the sequencer moved on:
// the interrupt's virtual time and every track's cursor after it.
struct SequencerStep {
    uint64_t time = 0;
    std::array<uint16_t, 16> cursors{};
};

struct PlayerRun {
    bool played = false;      // false: the loader refused the song, and nothing below is set
    bool to_its_end = false;  // the song ended by itself, before the limit
    uint64_t start_clock = 0; // virtual time at which the sequencer started
    uint64_t end_clock = 0;   // virtual time at which the player ended: its capture's length
    uint64_t interrupts = 0;  // timer interrupts from the sequencer's start to the song's end
    uint32_t end_tick = 0;    // the time in ticks of the events dispatched last
    std::vector<pc::RegisterWrite> writes; // every register write to the card, from power-on
    std::vector<SequencerStep> steps;
    std::string output; // what the player wrote to standard output
};

// Where a run is stopped, as Escape would stop it: in virtual time, and in
// timer interrupts (a fast timer makes millions of them a minute).
struct PlayLimits {
    uint64_t clocks = 4ull * 3600 * 1193182; // four hours
    uint64_t interrupts = 50000000;
};

// Powers the emulated PC on, with the console kept from the host, and plays
// the song. Throws std::runtime_error when the card does not answer.
PlayerRun run_player(const std::vector<uint8_t> &song, const PlayLimits &limits = {});

} // namespace songtool
