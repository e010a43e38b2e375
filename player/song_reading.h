// SPDX-License-Identifier: MIT
// The rules by which the player finds a song's chunks and tells its events
// apart, free of the player's state, so that the song tools read a song
// file exactly as the player does.
#pragma once

#include <stdint.h>

// Where the loader finds the tracks' chunks: the first 8 plus the low 16
// bits of the header's length into the image, each next one 8 plus the low
// 16 bits of its data length after the one before, every offset in 16 bits.
inline uint16_t first_chunk(uint32_t header_length) {
    return static_cast<uint16_t>(8 + header_length);
}

// For each of `count` chunks from the one at `chunk`, `length_at(offset)`
// reads the data length that stands at the chunk's offset 4 (given before
// it is taken in 16 bits, so that a reader may tell one past the end), and
// `visit(track, data, end)` is given where its data starts and ends: at its
// length, or at the image's end when the data would run past it.
template <typename LengthAt, typename Visit>
void walk_chunks(int16_t count, uint16_t chunk, uint16_t image_length, LengthAt length_at,
                 Visit visit) {
    for (int16_t i = 0; i < count; ++i) {
        uint32_t data_length = length_at(static_cast<uint32_t>(chunk) + 4);
        uint16_t data = static_cast<uint16_t>(chunk + 8);
        uint16_t end = image_length;
        if (data <= image_length && data_length < static_cast<uint32_t>(image_length - data))
            end = static_cast<uint16_t>(data + data_length);
        visit(i, data, end);
        chunk = static_cast<uint16_t>(chunk + 8 + static_cast<uint16_t>(data_length));
    }
}

// What an event's status byte begins. A status that is neither a channel
// event, system exclusive nor a meta event (the system common and real-time
// bytes, or a data byte where a track's first status belongs) carries no
// data.
enum class StatusKind : uint8_t { system_exclusive, meta, channel, no_data };

inline StatusKind status_kind(uint8_t status) {
    if (status == 0xF0 || status == 0xF7) return StatusKind::system_exclusive;
    if (status == 0xFF) return StatusKind::meta;
    if (status >= 0x80 && status < 0xF0) return StatusKind::channel;
    return StatusKind::no_data;
}

// Data bytes of a channel event, by bits 4 to 6 of its status.
inline constexpr uint16_t data_byte_count[7] = {2, 2, 2, 2, 1, 1, 2};
