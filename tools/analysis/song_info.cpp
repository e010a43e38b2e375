// SPDX-License-Identifier: MIT
#include "tools/analysis/song_info.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "clock/clock.h"
#include "platform/emulated_pc/machine.h"
#include "platform/features/song_title.h"
#include "tools/song_files/counted.h"
#include "tools/song_files/length_text.h"

namespace songtool {

namespace {

double seconds_of(uint64_t clocks) { return double(clocks) / pc::timer_clock_hz; }

// When the player reached the event of `track` at `offset`: the timer
// interrupt after which the track's cursor had passed it.
double reached_at(const PlayerRun &run, int track, uint16_t offset) {
    auto step = std::find_if(run.steps.begin(), run.steps.end(),
                             [&](const SequencerStep &s) { return s.cursors[track] > offset; });
    return step == run.steps.end() ? seconds_of(run.end_clock) : seconds_of(step->time);
}

std::string format(const char *pattern, double value) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

std::string counts_text(const std::map<std::string, int> &events) {
    std::string text;
    for (const auto &[kind, n] : events)
        text += (text.empty() ? "" : ", ") + kind + " " + std::to_string(n);
    return text.empty() ? "none" : text;
}

// A name from the song, as a terminal may show it.
std::string shown(const std::string &name) { return pc::without_control_characters(name); }

} // namespace

SongInfo analyse_song(const std::vector<uint8_t> &bytes, const PlayLimits &limits) {
    SongInfo info;
    static_cast<SongListing &>(info) = list_song(bytes);
    PlayerRun run = run_player(bytes, limits);
    if (!run.played)
        throw std::runtime_error("the player's loader refuses the file: a chunk lies outside it");
    info.to_its_end = run.to_its_end;
    info.start_clock = run.start_clock;
    info.clocks = run.end_clock;
    info.start_seconds = seconds_of(run.start_clock);
    info.seconds = seconds_of(run.end_clock);
    info.interrupts = run.interrupts;
    info.register_writes = run.writes.size();
    info.dropped_ticks = dropped_ticks(run);

    for (SettingInfo &tempo : info.tempos)
        tempo.count = clock_tempo_count(info.division, tempo.value);
    for (auto *settings : {&info.rhythm_modes, &info.bend_ranges, &info.tempos})
        for (SettingInfo &setting : *settings)
            setting.seconds = reached_at(run, setting.track, setting.offset);
    return info;
}

std::string describe_song(const SongInfo &info, const std::string &name) {
    std::string out;
    out += name + ": format " + std::to_string(info.format) + ", " +
           counted(info.track_count, "track") + ", division " + std::to_string(info.division) +
           ", " + counted(info.bytes, "byte") + "\n";
    // Our songs name the piece in the first track's name.
    if (!info.tracks.empty() && !info.tracks[0].name.empty())
        out += "title: " + shown(info.tracks[0].name) + "\n";
    out += "events: " + counts_text(info.events) + "\n";
    for (size_t i = 0; i < info.tracks.size(); ++i) {
        const TrackInfo &t = info.tracks[i];
        out += "track " + std::to_string(i) + " \"" + shown(t.name) + "\"";
        if (!t.channels.empty()) {
            out += " channels";
            for (int c : t.channels)
                out += " " + std::to_string(c);
        }
        out += ", ends at tick " + std::to_string(t.end_tick) + ": " + counts_text(t.events) + "\n";
    }
    out += "instruments:";
    if (info.instruments.empty()) out += " none";
    out += "\n";
    for (const InstrumentInfo &in : info.instruments) {
        out += "  tick " + std::to_string(in.tick) + " track " + std::to_string(in.track) +
               " voice " + std::to_string(in.voice) + " \"" + shown(in.name) + "\":";
        for (size_t k = 0; k < in.timbre.size(); ++k) {
            if (k == 13 || k == 26) out += " |";
            out += " " + std::to_string(in.timbre[k]);
        }
        out += "\n";
    }
    out += "rhythm mode:";
    if (info.rhythm_modes.empty()) out += " never (melodic throughout)";
    for (const SettingInfo &s : info.rhythm_modes)
        out += " " + std::string(s.value ? "on" : "off") + " at tick " + std::to_string(s.tick) +
               " (" + time_text(s.seconds, 3) + ");";
    out += "\nbend range:";
    if (info.bend_ranges.empty()) out += " 1 semitone (the player's default)";
    for (const SettingInfo &s : info.bend_ranges)
        out += " " + counted(s.value, "semitone") + " at tick " + std::to_string(s.tick) + ";";
    out += "\ntempo:";
    if (info.tempos.empty()) out += " none (the starting rate throughout)";
    for (const SettingInfo &s : info.tempos)
        out += " " + format("%.2f bpm", 60000000.0 / (s.value ? s.value : 1)) + " (" +
               std::to_string(s.value) + " us a quarter, timer count " +
               std::to_string(s.count == 0 ? 65536 : s.count) + ") at tick " +
               std::to_string(s.tick) + " (" + time_text(s.seconds, 3) + ");";
    out += "\nduration: " + time_text(info.seconds, 3) + " (" + counted(info.end_tick, "tick") +
           ", " + counted(info.interrupts, "timer interrupt") + ")";
    if (!info.to_its_end) out += ", the player still playing when stopped there";
    out += "\nregister writes: " + std::to_string(info.register_writes) + "\n";
    out += "dropped ticks: " + std::to_string(info.dropped_ticks) + "\n";
    return out;
}

} // namespace songtool
