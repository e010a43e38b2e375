// SPDX-License-Identifier: MIT
// What a MIDI file asks each of its 16 channels to play, as a General MIDI
// sound module would take it: notes with their start and end (the sustain
// pedal holding note-offs, a note-on for a key already sounding ending it,
// all-notes-off and all-sound-off), and the changes of program, volume,
// expression, pitch bend and bend range (RPN 0) that shape them. Channel
// pressure and key pressure are left out: a module that took them as loudness
// would mute held notes.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/midi_import/midi_timing.h"

namespace songtool {

constexpr int midi_channels = 16;
constexpr int percussion_channel = 9;

struct PerformedNote {
    double on = 0;      // seconds
    double off = 0;     // when it stops sounding: the key's release, or the pedal's
    double key_off = 0; // when its key was released (before the pedal held it)
    uint8_t channel = 0;
    uint8_t key = 0;
    uint8_t velocity = 0;
    bool percussion = false; // on a channel that plays the percussion map
    uint8_t program = 0;     // the channel's program at its start
};

struct ChannelChange {
    enum Kind : uint8_t { volume, expression, bend, bend_range };
    double seconds = 0;
    uint8_t channel = 0;
    Kind kind = volume;
    int value = 0; // 0-127; the bend 0-16383; the bend range in cents
};

struct Performance {
    std::vector<PerformedNote> notes;   // by start, the file's order among equal starts
    std::vector<ChannelChange> changes; // by time
    double end_seconds = 0;
};

// The channel settings a note starts from before any controller has moved.
constexpr int default_volume = 100;
constexpr int default_expression = 127;
constexpr int bend_centre = 8192;
constexpr int default_bend_range_cents = 200;

Performance perform(const MidiTimeline &timeline);

} // namespace songtool
