// SPDX-License-Identifier: MIT
// What a song file holds, track by track, read as the player reads it: the
// chunks where its loader finds them; each track's events from its first to
// its end-of-track event, with running status, the player's reading of a
// status byte that is neither a channel, system exclusive nor meta event (an
// event without data), and lengths that never carry the cursor past the
// chunk's end; the instruments and settings of the sub-events after the
// identifier 00 00 3F. Every time is the track's own absolute tick. When the
// player reaches each of them, and how long it takes over the song, is the
// analysis' (song_info.h), which plays the song with the player itself.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/song_files/song_file.h"

namespace songtool {

struct TrackInfo {
    std::string name;
    std::map<std::string, int> events; // by kind
    std::set<int> channels;            // of its channel events
    uint32_t end_tick = 0;             // the time of its end-of-track event
};

struct InstrumentInfo {
    uint32_t tick = 0;
    int track = 0;
    uint16_t offset = 0; // of the event's first byte after its delta time
    int voice = 0;
    std::string name; // from an instrument-name event just before, if any
    Timbre timbre{};
};

struct SettingInfo {
    uint32_t tick = 0;
    int track = 0;
    uint16_t offset = 0; // of the event's first byte after its delta time
    int value = 0;       // rhythm mode byte, bend range, or tempo in microseconds a quarter
    // Set by the analysis: for a tempo the timer count that the clock driver
    // gives it, and when the player reaches the event.
    uint16_t count = 0;
    double seconds = 0;
};

struct SongListing {
    size_t bytes = 0;
    uint16_t format = 0;
    int track_count = 0;
    uint16_t division = 0;
    std::vector<TrackInfo> tracks;
    std::vector<InstrumentInfo> instruments;
    std::vector<SettingInfo> rhythm_modes;
    std::vector<SettingInfo> bend_ranges;
    std::vector<SettingInfo> tempos;
    std::map<std::string, int> events; // by kind, all tracks

    uint32_t end_tick = 0;     // the latest end of a track
    uint32_t longest_wait = 0; // the longest time in ticks between two events of the song
};

// Throws std::runtime_error when the file cannot be read so: larger than the
// player takes, too short, a chunk past the end, not 1 to 16 tracks, a track
// that runs past the end of its chunk before its end-of-track event.
SongListing list_song(const std::vector<uint8_t> &bytes);

} // namespace songtool
