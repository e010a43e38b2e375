// SPDX-License-Identifier: MIT
// The song's header values and the track table: where each track is read,
// its running status and the time of its next event (the variables are in
// player/player_state.h).
//
// parse_song fills them from the image, once, before the sequencer starts;
// from then on only the sequencer changes them.
#pragma once

#include "player/song_image.h"

inline constexpr int16_t track_capacity = 16;
// The running status that marks a track that has ended (the end-of-track
// meta type), and the next_time of such a track.
inline constexpr uint8_t track_ended_status = 0x2F;
inline constexpr int32_t track_ended_time = 0x7FFFFFFF;

struct TrackTable {
    // Offset in the song image of the track's next byte to be read.
    uint16_t cursor[track_capacity];
    // The track's running status: the last status byte read in it.
    uint8_t status[track_capacity];
    // Absolute time in ticks of the track's next event.
    int32_t next_time[track_capacity];
    // Offset of the first byte after the track's chunk, never beyond the
    // image. No read of the track goes past it: read_vlq stops there, and a
    // track whose cursor has reached it has nothing more to play.
    uint16_t chunk_end[track_capacity];
    // The track whose cursor read_vlq advances.
    uint16_t current_track;
};

// Reads the header of `image` and fills the track table: every cursor on its
// track's first event, every next_time that event's absolute time, every
// status the byte at the cursor (not consumed). current_track is left on the
// last track. The whole table is cleared first. A track whose chunk holds
// nothing after its first delta time is entered as ended (status
// track_ended_status, next_time track_ended_time, cursor at the chunk's end).
//
// Offsets are added in 16 bits (the first chunk lies at 8 plus the low 16
// bits of the header length). An image that did not pass the loader's
// layout check may give any number of tracks: a count below 0 is taken as
// 0 and one above track_capacity as track_capacity, and reads beyond the
// image see 0.
void parse_song(SongImage image);

// Records in cursor the data start, and in chunk_end the end, of each of
// `count` consecutive chunks, the first at offset `chunk`; each next chunk
// begins 8 plus the low 16 bits of the data length after the one before.
void find_tracks(int16_t count, uint16_t chunk);

// Big-endian numbers of the song image; a byte beyond the image reads as 0.
uint16_t read_be16(uint16_t position);
uint32_t read_be32(uint16_t position);

// Reads a variable-length quantity at the current track's cursor: seven bits
// from each byte, most significant group first, up to and including the
// first byte below 0x80, in 32-bit arithmetic (bits shifted out of 32 are
// lost). The cursor is left on the byte after the quantity.
//
// The quantity never reads at or past the track's chunk_end. One that runs
// into the end stops there: the result is the value of the bytes read so far
// (0 when the cursor was already at the end), and the cursor rests on
// chunk_end, so track_at_chunk_end tells that the track is exhausted.
uint32_t read_vlq();

// Whether the track's cursor has reached the end of its chunk.
bool track_at_chunk_end(uint16_t track);
