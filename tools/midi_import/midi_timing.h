// SPDX-License-Identifier: MIT
// When each event of a MIDI file sounds, in seconds from the start: the tempo
// map (120 beats a minute until the first tempo event) or the SMPTE rate,
// the tracks of formats 0 and 1 merged by time, those of format 2 played one
// after another, each with its own tempo map.
#pragma once

#include <vector>

#include "tools/midi_import/midi_file.h"

namespace songtool {

struct TimedEvent {
    double seconds = 0;
    int track = 0;
    const MidiEvent *event = nullptr;
};

struct MidiTimeline {
    std::vector<TimedEvent> events; // in the order they sound; the file's order among equal times
    double end_seconds = 0;         // the end of the last track
    int tempo_events = 0;
};

// The events point into `file`, which must outlive the timeline.
MidiTimeline time_midi(const MidiFile &file);

} // namespace songtool
