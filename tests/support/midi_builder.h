// SPDX-License-Identifier: MIT
// Writes small Standard MIDI Files for tests: tracks of events at absolute
// ticks, each written with its delta time; running status where the test
// asks for it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/song_files/song_writer.h"

namespace {

class MidiTrackBuilder {
  public:
    // Any event, as its bytes after the delta time.
    MidiTrackBuilder &at(uint32_t tick, std::vector<uint8_t> bytes) {
        events_.push_back({tick, std::move(bytes), order_++});
        return *this;
    }
    MidiTrackBuilder &note(uint32_t tick, uint32_t length, int channel, int key,
                           int velocity = 100) {
        at(tick, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
        return at(tick + length, {uint8_t(0x80 | channel), uint8_t(key), 0});
    }
    MidiTrackBuilder &controller(uint32_t tick, int channel, int number, int value) {
        return at(tick, {uint8_t(0xB0 | channel), uint8_t(number), uint8_t(value)});
    }
    MidiTrackBuilder &program(uint32_t tick, int channel, int program) {
        return at(tick, {uint8_t(0xC0 | channel), uint8_t(program)});
    }
    MidiTrackBuilder &bend(uint32_t tick, int channel, int value) {
        return at(tick, {uint8_t(0xE0 | channel), uint8_t(value & 0x7F), uint8_t(value >> 7)});
    }
    MidiTrackBuilder &tempo(uint32_t tick, uint32_t us) {
        return at(tick, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
    }
    // The track's bytes, events in order of their ticks (the order given
    // among equal ticks), ended by an end-of-track event at `end` or at the
    // last event.
    std::vector<uint8_t> bytes(uint32_t end = 0) const {
        std::vector<Event> sorted = events_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Event &a, const Event &b) { return a.tick < b.tick; });
        std::vector<uint8_t> out;
        uint32_t last = 0;
        for (const Event &e : sorted) {
            songtool::append_vlq(out, e.tick - last);
            last = e.tick;
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        }
        songtool::append_vlq(out, std::max(end, last) - last);
        out.insert(out.end(), {0xFF, 0x2F, 0x00});
        return out;
    }

  private:
    struct Event {
        uint32_t tick;
        std::vector<uint8_t> bytes;
        int order;
    };
    std::vector<Event> events_;
    int order_ = 0;
};

// A whole file from track bodies (each without its chunk header).
inline std::vector<uint8_t> midi_file(int format, uint16_t division,
                                      const std::vector<std::vector<uint8_t>> &tracks) {
    std::vector<uint8_t> out =
        songtool::song_header(uint16_t(format), uint16_t(tracks.size()), division);
    for (const std::vector<uint8_t> &t : tracks) {
        std::vector<uint8_t> chunk = songtool::song_chunk("MTrk", t);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

} // namespace
