// SPDX-License-Identifier: MIT
// Song files for the player, written from events at absolute times, track by
// track: a Standard MIDI File with one chunk per track, channel events in
// running status as the player reads it (every status byte, a meta event's
// included, becomes the running status), and the sequencer-specific
// sub-events after the identifier 00 00 3F that carry timbres, rhythm mode
// and the bend range. The score compiler writes its songs with it, and so
// may any converter that has its events per track with their ticks.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/song_files/song_file.h"

namespace songtool {

// A variable-length quantity: seven bits a byte, the most significant first.
void append_vlq(std::vector<uint8_t> &out, uint32_t value);
// A big-endian number of `width` bytes.
void append_be(std::vector<uint8_t> &out, uint32_t value, int width);

// One track's chunk data. Every event is given at its absolute time in ticks,
// never before the event before it (std::invalid_argument otherwise);
// channels are 0 to 15 and data bytes 0 to 127, and only their low bits are
// written.
class TrackWriter {
  public:
    void note_on(uint32_t tick, int channel, int key, int velocity);
    void note_off(uint32_t tick, int channel, int key, int velocity = 0);
    void key_pressure(uint32_t tick, int channel, int key, int value);
    void controller(uint32_t tick, int channel, int number, int value);
    void program(uint32_t tick, int channel, int number);
    void channel_pressure(uint32_t tick, int channel, int value);
    // A 14-bit value, 0 to 0x3FFF; 0x2000 is the centre.
    void pitch_bend(uint32_t tick, int channel, int value);
    // Any channel event: a status byte 0x80 to 0xEF and its data bytes.
    void channel_event(uint32_t tick, uint8_t status, std::initializer_list<uint8_t> data);

    void tempo(uint32_t tick, uint32_t microseconds_per_quarter);
    void track_name(uint32_t tick, const std::string &name);
    void instrument_name(uint32_t tick, const std::string &name);
    // Any meta event: its type and data (the length is written before it).
    void meta(uint32_t tick, uint8_t type, const std::vector<uint8_t> &data);

    // The player's sub-events: a timbre for a voice (0 to 10), rhythm mode
    // on or off, the bend range in semitones.
    void timbre(uint32_t tick, int voice, const Timbre &timbre);
    void rhythm_mode(uint32_t tick, bool on);
    void bend_range(uint32_t tick, int semitones);
    void sub_event(uint32_t tick, uint16_t type, const std::vector<uint8_t> &data);

    // The end-of-track event; nothing may follow it.
    void end(uint32_t tick);
    bool ended() const { return ended_; }
    uint32_t last_tick() const { return last_; }
    // The chunk's data so far.
    const std::vector<uint8_t> &bytes() const { return bytes_; }

  private:
    void delta(uint32_t tick);

    std::vector<uint8_t> bytes_;
    uint32_t last_ = 0;
    uint8_t running_ = 0;
    bool ended_ = false;
};

// A whole song: its header and its tracks in order.
class SongWriter {
  public:
    explicit SongWriter(uint16_t ticks_per_quarter, uint16_t song_format = 1)
        : division_(ticks_per_quarter), format_(song_format) {}

    // A new track after the others; the reference stays valid.
    TrackWriter &add_track() { return tracks_.emplace_back(); }
    size_t track_count() const { return tracks_.size(); }

    // The file. A track not ended yet ends at its last event.
    std::vector<uint8_t> bytes() const;

  private:
    uint16_t division_;
    uint16_t format_;
    std::deque<TrackWriter> tracks_;
};

// The file's header chunk, and a chunk of any kind around its data.
std::vector<uint8_t> song_header(uint16_t format, uint16_t tracks, uint16_t division);
std::vector<uint8_t> song_chunk(const char id[4], const std::vector<uint8_t> &data);

// What of the player's limits a song file breaks, in a sentence; empty when
// it breaks none: at most 65535 bytes, and no wait of more than 65535 ticks
// between two events of the song.
std::string player_limits_problem(const std::vector<uint8_t> &song);

} // namespace songtool
