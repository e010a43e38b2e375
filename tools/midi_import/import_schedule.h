// SPDX-License-Identifier: MIT
// When the player plays each event of an imported song, tick by tick: the
// notes at the ticks of their times, and what prepares a voice for its next
// note (a timbre, a volume, a bend) in the quiet ticks before that note, on a
// presets track that the sequencer plays after the voices' tracks. The
// player's work in each tick is counted in the clocks its drivers take
// (player_costs.h), so that every note starts within its tick, as early in
// it as the voices before it allow: presets go where they delay no note, a
// note that hands its voice on with no quiet tick left for the next one's
// timbre ends a few ticks early, and where the player would still fall a
// whole tick behind, the ticks move on to where it gets to them.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/analysis/player_costs.h"

namespace songtool {

enum class VoiceEventKind : uint8_t {
    note_off,
    timbre,
    volume,
    bend,
    note_on,
    change_volume,
    change_bend
};

// A change of a sounding note's volume or bend.
struct NoteChange {
    uint32_t tick = 0;
    bool bend = false;
    int value = 0;
};

// A note on its voice, as the converter asks for it.
struct NotePlan {
    int note = 0; // the caller's index
    int voice = 0;
    int timbre = 0; // the caller's index
    int key = 60;
    int volume = 0;    // at its start, 1-127
    int bend = 0;      // at its start, in the player's steps
    bool bends = true; // the voice takes bends (not a drum)
    uint32_t on_tick = 0, off_tick = 0;
    std::vector<NoteChange> changes; // in order
};

struct VoiceEvent {
    uint32_t tick = 0;
    VoiceEventKind kind = VoiceEventKind::note_on;
    int voice = 0;
    int key = 0;
    int value = 0; // velocity, volume, bend or timbre index
    int note = -1; // a note-on's note
    uint32_t sequence = 0;
};

struct ScheduleOptions {
    bool rhythm_mode = false;
    // Note-offs written as note-ons of velocity 0: the player then stores a
    // volume of 0, so each note carries its volume and none is preset.
    bool zero_velocity_offs = false;
    uint32_t tick_clocks = 0;
};

struct Schedule {
    std::vector<VoiceEvent> voices[cost_voices]; // each voice's track
    std::vector<VoiceEvent> presets;             // the presets track
    int moved_notes = 0; // note-ons played later, after ticks the player is still busy with
    int ended_early = 0; // notes ended before their time to give the next its timbre
    uint32_t most_early_ticks = 0;
};

// `plans` are the notes of each voice, one after the other on it.
Schedule schedule_voices(std::vector<NotePlan> plans, const ScheduleOptions &options);

} // namespace songtool
