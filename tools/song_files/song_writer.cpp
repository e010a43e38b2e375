// SPDX-License-Identifier: MIT
#include "tools/song_files/song_writer.h"

#include <stdexcept>

#include "tools/song_files/song_listing.h"

namespace songtool {

namespace {

constexpr uint8_t meta_status = 0xFF;
constexpr uint8_t meta_track_name = 0x03;
constexpr uint8_t meta_instrument_name = 0x04;
constexpr uint8_t meta_end_of_track = 0x2F;
constexpr uint8_t meta_tempo = 0x51;
constexpr uint8_t meta_sequencer_specific = 0x7F;

uint8_t data_byte(int value) { return static_cast<uint8_t>(value & 0x7F); }

uint8_t status_byte(uint8_t kind, int channel) {
    return static_cast<uint8_t>(kind | (channel & 0x0F));
}

} // namespace

void append_vlq(std::vector<uint8_t> &out, uint32_t value) {
    uint8_t bytes[5];
    int n = 0;
    bytes[n++] = value & 0x7F;
    while (value >>= 7)
        bytes[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (n)
        out.push_back(bytes[--n]);
}

void append_be(std::vector<uint8_t> &out, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void TrackWriter::delta(uint32_t tick) {
    if (ended_) throw std::invalid_argument("an event after the end of its track");
    if (tick < last_)
        throw std::invalid_argument("an event at tick " + std::to_string(tick) + " after one at " +
                                    std::to_string(last_));
    append_vlq(bytes_, tick - last_);
    last_ = tick;
}

void TrackWriter::channel_event(uint32_t tick, uint8_t status,
                                std::initializer_list<uint8_t> data) {
    delta(tick);
    if (status != running_) bytes_.push_back(status);
    running_ = status;
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void TrackWriter::note_on(uint32_t tick, int channel, int key, int velocity) {
    channel_event(tick, status_byte(0x90, channel), {data_byte(key), data_byte(velocity)});
}

void TrackWriter::note_off(uint32_t tick, int channel, int key, int velocity) {
    channel_event(tick, status_byte(0x80, channel), {data_byte(key), data_byte(velocity)});
}

void TrackWriter::key_pressure(uint32_t tick, int channel, int key, int value) {
    channel_event(tick, status_byte(0xA0, channel), {data_byte(key), data_byte(value)});
}

void TrackWriter::controller(uint32_t tick, int channel, int number, int value) {
    channel_event(tick, status_byte(0xB0, channel), {data_byte(number), data_byte(value)});
}

void TrackWriter::program(uint32_t tick, int channel, int number) {
    channel_event(tick, status_byte(0xC0, channel), {data_byte(number)});
}

void TrackWriter::channel_pressure(uint32_t tick, int channel, int value) {
    channel_event(tick, status_byte(0xD0, channel), {data_byte(value)});
}

void TrackWriter::pitch_bend(uint32_t tick, int channel, int value) {
    channel_event(tick, status_byte(0xE0, channel), {data_byte(value), data_byte(value >> 7)});
}

void TrackWriter::meta(uint32_t tick, uint8_t type, const std::vector<uint8_t> &data) {
    delta(tick);
    bytes_.push_back(meta_status);
    bytes_.push_back(type);
    append_vlq(bytes_, static_cast<uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    // The player keeps every status byte as the running status.
    running_ = meta_status;
}

void TrackWriter::tempo(uint32_t tick, uint32_t microseconds_per_quarter) {
    std::vector<uint8_t> data;
    append_be(data, microseconds_per_quarter, 3);
    meta(tick, meta_tempo, data);
}

void TrackWriter::track_name(uint32_t tick, const std::string &name) {
    meta(tick, meta_track_name, std::vector<uint8_t>(name.begin(), name.end()));
}

void TrackWriter::instrument_name(uint32_t tick, const std::string &name) {
    meta(tick, meta_instrument_name, std::vector<uint8_t>(name.begin(), name.end()));
}

void TrackWriter::sub_event(uint32_t tick, uint16_t type, const std::vector<uint8_t> &data) {
    std::vector<uint8_t> body(std::begin(maker_id), std::end(maker_id));
    append_be(body, type, 2);
    body.insert(body.end(), data.begin(), data.end());
    meta(tick, meta_sequencer_specific, body);
}

void TrackWriter::timbre(uint32_t tick, int voice, const Timbre &timbre) {
    std::vector<uint8_t> data{static_cast<uint8_t>(voice)};
    data.insert(data.end(), timbre.begin(), timbre.end());
    sub_event(tick, sub_timbre, data);
}

void TrackWriter::rhythm_mode(uint32_t tick, bool on) {
    sub_event(tick, sub_rhythm_mode, {static_cast<uint8_t>(on ? 1 : 0)});
}

void TrackWriter::bend_range(uint32_t tick, int semitones) {
    sub_event(tick, sub_bend_range, {static_cast<uint8_t>(semitones)});
}

void TrackWriter::end(uint32_t tick) {
    delta(tick);
    bytes_.insert(bytes_.end(), {meta_status, meta_end_of_track, 0x00});
    ended_ = true;
}

std::vector<uint8_t> SongWriter::bytes() const {
    std::vector<uint8_t> song =
        song_header(format_, static_cast<uint16_t>(tracks_.size()), division_);
    for (const TrackWriter &track : tracks_) {
        if (track.ended()) {
            std::vector<uint8_t> chunk = song_chunk("MTrk", track.bytes());
            song.insert(song.end(), chunk.begin(), chunk.end());
            continue;
        }
        TrackWriter ended = track;
        ended.end(track.last_tick());
        std::vector<uint8_t> chunk = song_chunk("MTrk", ended.bytes());
        song.insert(song.end(), chunk.begin(), chunk.end());
    }
    return song;
}

std::vector<uint8_t> song_header(uint16_t format, uint16_t tracks, uint16_t division) {
    std::vector<uint8_t> data;
    append_be(data, format, 2);
    append_be(data, tracks, 2);
    append_be(data, division, 2);
    return song_chunk("MThd", data);
}

std::vector<uint8_t> song_chunk(const char id[4], const std::vector<uint8_t> &data) {
    std::vector<uint8_t> chunk(id, id + 4);
    append_be(chunk, static_cast<uint32_t>(data.size()), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

std::string player_limits_problem(const std::vector<uint8_t> &song) {
    if (song.size() > largest_song)
        return "the song comes to " + std::to_string(song.size()) +
               " bytes; the player takes at most 65535";
    uint32_t wait = list_song(song).longest_wait;
    if (wait > 65535)
        return "a wait of " + std::to_string(wait) +
               " ticks between two events; the player waits at most 65535";
    return "";
}

} // namespace songtool
