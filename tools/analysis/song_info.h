// SPDX-License-Identifier: MIT
// What a song file holds (song_listing.h) and what the player does with it,
// taken from the player itself: the song is played in process by the real
// sequencer and FM driver on the emulated PC in fast mode (player_run.h), and
// its times and counts are what reached the card and the timer there.
#pragma once

#include "tools/analysis/player_run.h"
#include "tools/song_files/song_listing.h"

namespace songtool {

struct SongInfo : SongListing {
    bool to_its_end = false;      // false: the player was still playing at the limit
    uint64_t start_clock = 0;     // timer input clocks from power-on to the sequencer's start
    uint64_t clocks = 0;          // timer input clocks from power-on to the player's end
    double start_seconds = 0;     // start_clock / 1193182
    double seconds = 0;           // clocks / 1193182: the length of the player's capture
    uint64_t interrupts = 0;      // timer interrupts from the sequencer's start to the song's end
    uint64_t register_writes = 0; // register writes that reached the card, from power-on
    // Timer interrupts by which the song fell behind: those that came while
    // the sequencer was still busy past the wait it then asked for (the
    // clock driver drops them and calls it again at once).
    uint64_t dropped_ticks = 0;
};

// Throws std::runtime_error when the file cannot be read (list_song) or the
// player refuses it.
SongInfo analyse_song(const std::vector<uint8_t> &bytes, const PlayLimits &limits = {});

// The report that `songtool info` prints.
std::string describe_song(const SongInfo &info, const std::string &name);

} // namespace songtool
