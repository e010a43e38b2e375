// SPDX-License-Identifier: MIT
// Song files for tests, byte by byte: a header and chunks whose fields say
// what a test asks (a song the loader must refuse, a track without its end),
// the events that tests write by hand, and images of exactly their size.
// Well-formed songs with events at their ticks come from the song writer
// (tools/song_files/song_writer.h), whose numbers these are written with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "player/song_image.h"
#include "tools/song_files/song_writer.h"

using Bytes = std::vector<uint8_t>;

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The 14-byte header, then `padding` bytes (for a header length above 6).
inline Bytes header(uint16_t tracks, uint32_t header_length = 6, uint16_t ticks_per_quarter = 96,
                    size_t padding = 0, const char *id = "MThd") {
    Bytes b(id, id + 4);
    songtool::append_be(b, header_length, 4);
    songtool::append_be(b, 1, 2);
    songtool::append_be(b, tracks, 2);
    songtool::append_be(b, ticks_per_quarter, 2);
    b.insert(b.end(), padding, 0);
    return b;
}

// A chunk whose length field says `length`, followed by `data`.
inline Bytes chunk_claiming(uint32_t length, const Bytes &data, const char *id = "MTrk") {
    Bytes b(id, id + 4);
    songtool::append_be(b, length, 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline Bytes chunk(const Bytes &data, const char *id = "MTrk") {
    return chunk_claiming(static_cast<uint32_t>(data.size()), data, id);
}

// A song of format 1 with these tracks (their chunks' data).
inline Bytes song(uint16_t ticks_per_quarter, std::initializer_list<Bytes> tracks) {
    Bytes all = header(static_cast<uint16_t>(tracks.size()), 6, ticks_per_quarter);
    for (const Bytes &track : tracks) {
        Bytes c = chunk(track);
        all.insert(all.end(), c.begin(), c.end());
    }
    return all;
}

// A variable-length quantity, as delta times and lengths are written.
inline Bytes quantity(uint32_t value) {
    Bytes b;
    songtool::append_vlq(b, value);
    return b;
}

// Events without their delta times: a tempo (microseconds a quarter), the
// player's sub-event of `type` with its data, the end of a track.
inline Bytes tempo_event(uint32_t microseconds) {
    Bytes b = {0xFF, 0x51, 0x03};
    songtool::append_be(b, microseconds, 3);
    return b;
}
inline Bytes sub_event(uint16_t type, const Bytes &data) {
    Bytes b = {0xFF, 0x7F, static_cast<uint8_t>(5 + data.size()), 0x00, 0x00, 0x3F};
    songtool::append_be(b, type, 2);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
inline const Bytes end_of_track = {0xFF, 0x2F, 0x00};

// A track that ends at once: delta 0, end of track.
inline const Bytes end_only = {0x00, 0xFF, 0x2F, 0x00};

// A well-formed song of one track, padded (after its end of track, inside
// the chunk) to `size` bytes in all.
inline Bytes song_of_size(size_t size) {
    Bytes data = end_only;
    data.resize(size - 22, 0);
    return join({header(1), chunk(data)});
}

// A song image over a copy of `bytes` in a heap block of exactly their size,
// so that the address sanitizer sees any read past the end.
class ExactImage {
  public:
    explicit ExactImage(const Bytes &bytes)
        : block_(new uint8_t[bytes.empty() ? 1 : bytes.size()]), length_(bytes.size()) {
        std::copy(bytes.begin(), bytes.end(), block_.get());
    }
    SongImage image() const { return {block_.get(), static_cast<uint16_t>(length_)}; }

  private:
    std::unique_ptr<uint8_t[]> block_;
    size_t length_;
};
