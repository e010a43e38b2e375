// SPDX-License-Identifier: MIT
// The song's header, the track table and the reading of numbers in the song.
#include "player/song.h"

#include "player/player_state.h"
#include "player/song_reading.h"

namespace {

uint8_t image_byte(uint16_t position) {
    return position < song_image.length ? dos_block_byte(song_image.bytes, position) : 0;
}

} // namespace

uint16_t read_be16(uint16_t position) {
    uint16_t high = image_byte(position);
    uint16_t low = image_byte(static_cast<uint16_t>(position + 1));
    return static_cast<uint16_t>(high << 8 | low);
}

uint32_t read_be32(uint16_t position) {
    uint32_t high = read_be16(position);
    uint32_t low = read_be16(static_cast<uint16_t>(position + 2));
    return high << 16 | low;
}

uint32_t read_vlq() {
    uint16_t track = track_table.current_track;
    if (track >= track_capacity) return 0;
    uint16_t cursor = track_table.cursor[track];
    const uint16_t end = track_table.chunk_end[track];

    uint32_t value = 0;
    while (cursor < end) {
        uint8_t b = dos_block_byte(song_image.bytes, cursor);
        ++cursor;
        value = value << 7 | (b & 0x7F);
        if (b < 0x80) break;
    }
    track_table.cursor[track] = cursor;
    return value;
}

bool track_at_chunk_end(uint16_t track) {
    return track_table.cursor[track] >= track_table.chunk_end[track];
}

void find_tracks(int16_t count, uint16_t chunk) {
    if (count > track_capacity) count = track_capacity;
    auto length_at = [](uint32_t offset) { return read_be32(static_cast<uint16_t>(offset)); };
    walk_chunks(count, chunk, song_image.length, length_at,
                [](int16_t track, uint16_t data, uint16_t end) {
                    track_table.cursor[track] = data;
                    track_table.chunk_end[track] = end;
                });
}

void parse_song(SongImage image) {
    song_image = image;
    track_table = TrackTable{};

    uint32_t header_length = read_be32(4);
    int16_t count = static_cast<int16_t>(read_be16(10));
    if (count < 0) count = 0;
    if (count > track_capacity) count = track_capacity;
    track_count = count;
    division = read_be16(12);

    find_tracks(track_count, first_chunk(header_length));

    for (int16_t i = 0; i < track_count; ++i) {
        track_table.current_track = static_cast<uint16_t>(i);
        int32_t first_delta = static_cast<int32_t>(read_vlq());
        if (track_at_chunk_end(static_cast<uint16_t>(i))) {
            track_table.status[i] = track_ended_status;
            track_table.next_time[i] = track_ended_time;
        } else {
            track_table.next_time[i] = first_delta;
            track_table.status[i] = dos_block_byte(song_image.bytes, track_table.cursor[i]);
        }
    }
}
