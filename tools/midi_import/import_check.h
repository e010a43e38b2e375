// SPDX-License-Identifier: MIT
// How an import sounds when the player plays it: each note placed on a voice
// matched to the key-on or drum stroke of that voice at its time in the
// player's capture, and how far each is from the source's time; and the
// ticks the player dropped, falling behind for good.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/analysis/capture_notes.h"
#include "tools/midi_import/midi_import.h"

namespace songtool {

struct KeyOn {
    double seconds = 0;
    int voice = 0; // 0-8 melodic, 6-10 the drums in rhythm mode
};

std::vector<KeyOn> key_ons(const CaptureNotes &capture);

struct TimingCheck {
    int placed = 0;    // notes the import placed on a voice
    int heard = 0;     // of them, matched by a key-on of their voice
    int extra = 0;     // key-ons no note asked for
    double offset = 0; // seconds from the source's time to the capture's (the median)
    double median_error_ms = 0;
    double worst_error_ms = 0;
    int late_notes = 0; // heard more than late_ms from their time
};

// Matches, voice by voice, each note placed on a voice to the first key-on
// of that voice near its time, a note merged into another's stroke to the
// key-on of the note of its voice struck at once with it (none when that one
// is not heard), and measures each one's time against the source's, taking
// the median offset as the capture's start.
TimingCheck check_timing(const ImportReport &report, const std::vector<KeyOn> &ons,
                         double late_ms = 2);

struct PlayedImport {
    TimingCheck timing;
    uint64_t dropped_ticks = 0;
};

// Plays the converted song with the real player in process (player_run.h)
// and checks it. Throws std::runtime_error when the card does not answer or
// the player refuses the song.
PlayedImport play_import(const ImportResult &import, double late_ms = 2);

// "played: N ticks dropped; ..." in one line, for `songtool import --report`.
std::string describe_playback(const PlayedImport &played);

} // namespace songtool
