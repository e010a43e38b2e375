// What a song file holds and how long the player takes over it: the file is
// walked exactly as the player's sequencer walks it (tracks merged by time,
// running status, the instrument sub-events), and the time is that of the
// player's timer (one interrupt a tick, the period from the tempo).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "song_file.h"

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
    int voice = 0;
    std::string name; // from an instrument-name event just before, if any
    Timbre timbre{};
};

struct SettingInfo {
    uint32_t tick = 0;
    int track = 0;
    int value = 0;     // rhythm mode byte, bend range, or tempo in microseconds a quarter
    uint16_t count = 0; // tempo: the timer count it gives
    double seconds = 0; // when the player reaches it
};

struct SongInfo {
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

    uint32_t end_tick = 0;       // the time of the last track's end
    uint64_t interrupts = 0;     // timer interrupts from the start to the end
    uint64_t clocks = 0;         // timer input clocks from the start to the end
    double seconds = 0;          // clocks / 1193182
    uint32_t longest_wait = 0;   // the longest wait between two events, in ticks (32 bits)
    int late_ticks = 0;          // ticks whose chip writes may take longer than the wait after them
};

// Throws std::runtime_error when the file cannot be walked: too short, a
// chunk or an event past the end, more than 16 tracks, a track that never
// ends.
SongInfo analyse_song(const std::vector<uint8_t> &bytes);

// The report that `songtool info` prints.
std::string describe_song(const SongInfo &info, const std::string &name);

} // namespace songtool
