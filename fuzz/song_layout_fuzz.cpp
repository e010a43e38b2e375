// SPDX-License-Identifier: MIT
// The loader's layout check and parse_song on an image of exactly the fuzzed
// bytes, in a block of its own size so that the address sanitizer sees any
// read past its end. parse_song is given every image, also those that the
// check refuses: it promises to stay inside any image. Then every track is
// read to its end with read_vlq, as the sequencer would walk it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "player/player_state.h"
#include "player/song.h"
#include "player/song_image.h"

namespace {

void require(bool holds, const char *what) {
    if (holds) return;
    fprintf(stderr, "song_layout_fuzz: %s\n", what);
    abort();
}

uint32_t be32(const uint8_t *bytes, uint32_t at) {
    return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
           bytes[at + 3];
}

// What the check promises of an image that it lets through, worked out here
// on its own: the header and each track's chunk lie inside the image, and
// parse_song bounds each track by exactly its chunk.
void check_fitting_image(const uint8_t *bytes, uint32_t size) {
    require(track_count >= 1 && track_count <= track_capacity, "a fitting song has 1 to 16 tracks");
    uint32_t chunk = 8 + be32(bytes, 4);
    for (int16_t i = 0; i < track_count; ++i) {
        require(chunk + 8 <= size, "a fitting track's chunk header lies inside the image");
        uint32_t end = chunk + 8 + be32(bytes, chunk + 4);
        require(end <= size, "a fitting track's data lies inside the image");
        require(track_table.chunk_end[i] == end, "a track is bounded by its own chunk");
        chunk = end;
    }
}

void check_tracks(const uint8_t *bytes, uint32_t size) {
    require(track_count >= 0 && track_count <= track_capacity, "the track count fits the table");
    for (int16_t i = 0; i < track_count; ++i) {
        require(track_table.chunk_end[i] <= size, "a chunk's end lies inside the image");
        if (track_at_chunk_end(static_cast<uint16_t>(i))) {
            require(track_table.status[i] == track_ended_status &&
                        track_table.next_time[i] == track_ended_time,
                    "a track with nothing after its first delta time is entered as ended");
        } else {
            require(track_table.status[i] == bytes[track_table.cursor[i]],
                    "a track's status is the byte at its cursor");
        }
        // Walks the track by quantities: each one moves the cursor on until
        // the chunk's end, and none goes past it.
        track_table.current_track = static_cast<uint16_t>(i);
        for (uint32_t steps = 0; !track_at_chunk_end(static_cast<uint16_t>(i)); ++steps) {
            require(steps <= size, "reading quantities comes to the chunk's end");
            uint16_t before = track_table.cursor[i];
            read_vlq();
            require(track_table.cursor[i] > before, "a quantity moves the cursor on");
            require(track_table.cursor[i] <= track_table.chunk_end[i],
                    "a quantity stops at the chunk's end");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The loader refuses longer files before it looks at them.
    if (size > 0xFFFF) return -1;
    auto *block = static_cast<uint8_t *>(malloc(size ? size : 1));
    if (size) memcpy(block, data, size);
    SongImage image = {block, static_cast<uint16_t>(size)};

    bool fits = song_layout_fits(image);
    parse_song(image);
    if (fits) check_fitting_image(block, static_cast<uint32_t>(size));
    check_tracks(block, static_cast<uint32_t>(size));

    free(block);
    return 0;
}
