// SPDX-License-Identifier: MIT
#include "player/sequencer.h"

#include "clock/clock.h"
#include "fm/fm.h"
#include "player/player_state.h"
#include "player/song_reading.h"

namespace {

constexpr uint8_t end_of_track = track_ended_status;
constexpr int32_t never = track_ended_time;
constexpr int channel_voices = 11; // channels 11 to 15 are not played

constexpr uint8_t meta_tempo = 0x51;
constexpr uint8_t meta_sequencer_specific = 0x7F;

constexpr uint8_t sub_timbre = 1;
constexpr uint8_t sub_rhythm_mode = 2;
constexpr uint8_t sub_bend_range = 3;

// The current track's entries in the track table.
uint16_t &cursor() { return track_table.cursor[track_table.current_track]; }
uint8_t &status() { return track_table.status[track_table.current_track]; }
uint16_t chunk_end() { return track_table.chunk_end[track_table.current_track]; }

// A byte of the song image; every caller has checked that it lies inside
// the current track's chunk, which lies inside the image.
uint8_t song_byte(uint32_t offset) {
    return dos_block_byte(song_image.bytes, static_cast<uint16_t>(offset));
}

// Ends the current track as its end-of-track event would.
void end_track() { status() = end_of_track; }

// Whether `count` bytes from offset `at` lie inside the current track's chunk.
bool in_chunk(uint32_t at, uint32_t count) { return at + count <= chunk_end(); }

// Whether `count` bytes from the cursor lie inside the current track's
// chunk. A read that would pass its end ends the track instead.
bool track_has(uint16_t count) {
    if (in_chunk(cursor(), count)) return true;
    end_track();
    cursor() = chunk_end();
    return false;
}

uint8_t byte_at(uint16_t offset) { return song_byte(cursor() + offset); }

// Moves the cursor on by a length read from the song (its low 16 bits); a
// length that runs past the chunk leaves the cursor at the chunk's end.
void skip(uint32_t length) {
    uint32_t target = cursor() + (length & 0xFFFF);
    if (target > chunk_end()) target = chunk_end();
    cursor() = static_cast<uint16_t>(target);
}

// A status that carries no data (song_reading.h): under running status the
// data byte at the cursor is passed over, so that every event moves on.
void skip_unknown_event(bool status_was_read) {
    if (!status_was_read && track_has(1)) ++cursor();
}

// The event under the current track's cursor, begun by status `s`.
void play_event(uint8_t s, bool status_was_read) {
    switch (status_kind(s)) {
    case StatusKind::system_exclusive:
        skip_sysex();
        break;
    case StatusKind::meta:
        handle_meta_event();
        break;
    case StatusKind::channel:
        handle_channel_event(s);
        break;
    case StatusKind::no_data:
        skip_unknown_event(status_was_read);
        break;
    }
}

} // namespace

void sequencer_start() {
    track_table.current_track = 0;
    song_ended = 0;
    // A long wait that a stopped song left unserved belongs to that song.
    wait_left = 0;
    playing = 1;
    // The song's own division takes over at its first tempo event.
    clock_set_tempo(480, 500000);
    clock_set_countdown(1);
}

void sequencer_stop() {
    playing = 0;
    clock_set_rate(0);
}

uint16_t sequencer_tick() {
    if (!playing) return 1;
    if (wait_left) {
        uint16_t part = wait_left > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(wait_left);
        wait_left -= part;
        return part;
    }
    uint32_t wait;
    do {
        bool readable = track_has(1);
        bool status_read = false;
        if (readable && byte_at(0) >= 0x80) {
            // Every status byte becomes the running status, 0xF0, 0xF7 and
            // 0xFF included; a data byte leaves it as it was.
            status() = byte_at(0);
            ++cursor();
            status_read = true;
        }
        // A chunk that has run out has ended its track.
        if (readable) play_event(status(), status_read);
        int32_t next = schedule_next();
        // Waits are whole: one longer than the 16-bit countdown is served
        // in parts of 65535 ticks.
        wait = next > 0 ? static_cast<uint32_t>(next) : 0;
        if (wait > 0xFFFF) {
            wait_left = wait - 0xFFFF;
            wait = 0xFFFF;
        }
    } while (wait == 0 && song_ended == 0);
    return wait ? static_cast<uint16_t>(wait) : 1;
}

int32_t schedule_next() {
    uint16_t track = track_table.current_track;
    if (track_table.status[track] == end_of_track)
        track_table.next_time[track] = never;
    else
        track_table.next_time[track] =
            static_cast<int32_t>(static_cast<uint32_t>(track_table.next_time[track]) + read_vlq());

    // The earliest track wins, the lowest-numbered among equals; track 0 is
    // the first candidate even when it has ended, and loses to any that has not.
    uint16_t best = 0;
    for (uint16_t i = 1; i < static_cast<uint16_t>(track_count); ++i) {
        if (track_table.next_time[i] < track_table.next_time[best] &&
            track_table.status[i] != end_of_track)
            best = i;
    }
    if (track_table.status[best] == end_of_track) {
        song_ended = 1;
        sequencer_stop();
        return 0;
    }
    int32_t wait = static_cast<int32_t>(static_cast<uint32_t>(track_table.next_time[best]) -
                                        static_cast<uint32_t>(last_event_time));
    last_event_time = track_table.next_time[best];
    track_table.current_track = best;
    return wait;
}

void handle_channel_event(uint8_t s) {
    uint16_t kind = (s >> 4) & 7;
    uint16_t channel = s & 0x0F;
    if (!track_has(data_byte_count[kind])) return;
    uint8_t first = byte_at(0);
    uint8_t second = data_byte_count[kind] == 2 ? byte_at(1) : 0;
    if (channel < channel_voices) {
        switch (s & 0xF0) {
        case 0x80:
            fm_note_off(channel);
            break;
        case 0x90:
            handle_note_on(channel, first, second);
            break;
        case 0xA0: // key pressure: the key is ignored, the value is the volume
            if (sound_enabled) fm_set_volume(channel, second);
            stored_volume[channel] = second;
            break;
        case 0xD0: // channel pressure
            if (sound_enabled) fm_set_volume(channel, first);
            stored_volume[channel] = first;
            break;
        case 0xE0:
            fm_set_bend(channel, static_cast<uint16_t>(second * 128 | first));
            break;
        default:
            break; // control and program changes are not used
        }
    }
    cursor() = static_cast<uint16_t>(cursor() + data_byte_count[kind]);
}

void handle_note_on(uint16_t voice, uint8_t key, uint8_t velocity) {
    if (!sound_enabled) {
        // Silent: only remember the volume, for when the sound comes back.
        stored_volume[voice] = velocity;
        return;
    }
    if (velocity == 0) {
        fm_note_off(voice);
        stored_volume[voice] = 0;
        return;
    }
    // The volume goes to the chip only when it changes.
    if (stored_volume[voice] != velocity) {
        fm_set_volume(voice, velocity);
        stored_volume[voice] = velocity;
    }
    fm_note_on(voice, key);
}

void handle_meta_event() {
    if (!track_has(1)) return;
    uint8_t type = byte_at(0);
    if (type == end_of_track) {
        // Nothing more is read from the track.
        status() = end_of_track;
        return;
    }
    if (type == meta_tempo) {
        // The length byte is not read: a tempo is always three bytes.
        if (!track_has(5)) return;
        uint32_t tempo = static_cast<uint32_t>(byte_at(2)) << 16 | byte_at(3) << 8 | byte_at(4);
        cursor() = static_cast<uint16_t>(cursor() + 5);
        clock_set_tempo(division, tempo);
        return;
    }
    ++cursor();
    uint32_t length = read_vlq();
    // The event's length is not compared with what its sub-event reads;
    // only the chunk bounds the reads.
    if (type == meta_sequencer_specific && in_chunk(cursor(), 5) && byte_at(0) == 0x00 &&
        byte_at(1) == 0x00 && byte_at(2) == 0x3F) {
        handle_sequencer_specific(static_cast<uint16_t>(byte_at(3) << 8 | byte_at(4)),
                                  static_cast<uint16_t>(cursor() + 5));
    }
    skip(length);
}

void handle_sequencer_specific(uint16_t sub_type, uint16_t data) {
    // The sub-event's own data must lie inside the track's chunk.
    auto inside = in_chunk;
    switch (sub_type) {
    case sub_timbre: {
        if (!inside(data, 1 + timbre_value_count)) return;
        Timbre timbre;
        for (int i = 0; i < timbre_value_count; ++i)
            timbre.value[i] = song_byte(data + 1 + i);
        fm_set_timbre(song_byte(data), timbre);
        break;
    }
    case sub_rhythm_mode:
        if (inside(data, 1)) fm_set_rhythm_mode(song_byte(data));
        break;
    case sub_bend_range:
        if (inside(data, 1)) fm_set_bend_range(song_byte(data));
        break;
    default:
        break;
    }
}

void skip_sysex() { skip(read_vlq()); }
