// SPDX-License-Identifier: MIT
// A reader of Standard MIDI Files as users meet them: formats 0, 1 and 2, any
// division (ticks per quarter note or SMPTE frames), a RIFF RMID wrapper,
// running status kept across meta and system exclusive events, a header
// whose track count differs from the chunks present, trailing garbage and
// files cut short. What can be read is read; what had to be passed over is
// told in warnings that name the byte offset. A file with nothing to play
// is an error, again with its offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace songtool {

struct MidiEvent {
    uint64_t tick = 0;  // absolute, from the start of its track
    uint8_t status = 0; // 0x80-0xEF channel event, 0xF0 / 0xF7 system exclusive, 0xFF meta
    uint8_t type = 0;   // a meta event's type
    uint8_t data1 = 0;  // a channel event's data bytes (data2 is 0 for a one-byte event)
    uint8_t data2 = 0;
    std::vector<uint8_t> bytes; // a meta or system exclusive event's data
    size_t offset = 0;          // where the event's status (or first data byte) lies in the file

    bool is_channel() const { return status >= 0x80 && status < 0xF0; }
    int channel() const { return status & 0x0F; }
    int kind() const { return status & 0xF0; }
};

struct MidiTrack {
    size_t offset = 0;     // of its chunk
    uint64_t end_tick = 0; // its end-of-track event, or its last event when it has none
    std::vector<MidiEvent> events;
};

// The header's division: ticks per quarter note, or SMPTE frames a second
// (24, 25, 29 for 29.97 drop frame, 30) and ticks per frame.
struct MidiDivision {
    uint16_t raw = 0;
    bool smpte() const { return (raw & 0x8000) != 0; }
    int ticks_per_quarter() const { return raw & 0x7FFF; }
    int frames_per_second() const { return -static_cast<int8_t>(raw >> 8); }
    int ticks_per_frame() const { return raw & 0xFF; }
    // Seconds a tick lasts under SMPTE timing.
    double smpte_tick_seconds() const;
};

struct MidiFile {
    uint16_t format = 0;
    MidiDivision division;
    int header_tracks = 0; // the track count that the header states
    std::vector<MidiTrack> tracks;
    std::vector<std::string> warnings;
};

// A file that holds nothing to play; what() reads "at byte N: message".
class MidiError : public std::runtime_error {
  public:
    MidiError(size_t offset, const std::string &message);
    size_t offset;
    // What the reading of the file warned of on the way: often the reason.
    std::vector<std::string> warnings;
};

// Throws MidiError.
MidiFile read_midi(const std::vector<uint8_t> &bytes);

} // namespace songtool
