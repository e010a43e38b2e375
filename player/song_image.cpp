// SPDX-License-Identifier: MIT
// Loading the song file into its one block, and the check that the song's
// layout fits the block before the image is handed out.
#include "player/song_image.h"

#include "player/player_state.h"
#include "player/player_texts.h"
#include "player/song.h"

namespace {

constexpr uint32_t largest_song = 0xFFFF;
constexpr uint16_t header_size = 14;      // chunk header, format, tracks, division
constexpr uint16_t chunk_header_size = 8; // identifier and length

// Big-endian numbers of the image at positions already known to lie inside it.
uint16_t be16_at(const uint8_t *bytes, uint32_t at) {
    return static_cast<uint16_t>(dos_block_byte(bytes, static_cast<uint16_t>(at)) << 8 |
                                 dos_block_byte(bytes, static_cast<uint16_t>(at + 1)));
}

uint32_t be32_at(const uint8_t *bytes, uint32_t at) {
    return static_cast<uint32_t>(be16_at(bytes, at)) << 16 | be16_at(bytes, at + 2);
}

SongImage no_image(SongLoadFailure failure) {
    song_load_failure = failure;
    SongImage none = {0, 0};
    return none;
}

// Whether the image begins as a Standard MIDI File does. The player takes
// the header at face value; this only tells a song file with a wrong track
// count from a file that is no song at all.
bool has_song_header(SongImage image) {
    const char identifier[] = "MThd";
    for (uint16_t i = 0; i < 4; ++i)
        if (dos_block_byte(image.bytes, i) != static_cast<uint8_t>(identifier[i])) return false;
    return true;
}

} // namespace

SongLoadFailure song_layout_failure(SongImage image) {
    const uint32_t length = image.length;
    if (image.bytes == 0 || length < header_size) return song_not_a_song;

    // Every subtraction below stays at or above 0: each step first makes sure
    // that what it subtracts lies inside the image.
    uint32_t header_length = be32_at(image.bytes, 4);
    if (header_length > length - chunk_header_size) return song_not_a_song;

    int16_t count = static_cast<int16_t>(be16_at(image.bytes, 10));
    if (count < 1 || count > track_capacity)
        return has_song_header(image) ? song_track_count : song_not_a_song;

    uint32_t chunk = chunk_header_size + header_length;
    for (int16_t track = 0; track < count; ++track) {
        if (length - chunk < chunk_header_size) return song_not_a_song;
        uint32_t data_length = be32_at(image.bytes, chunk + 4);
        if (data_length > length - chunk - chunk_header_size) return song_not_a_song;
        chunk += chunk_header_size + data_length;
    }
    return song_loaded;
}

bool song_layout_fits(SongImage image) { return song_layout_failure(image) == song_loaded; }

SongImage load_song_file(const char *path) {
    DosFile file = dos_open_read(path);
    if (file == DOS_NO_FILE) return no_image(song_not_opened);

    uint32_t length = dos_file_length(file);
    if (length > largest_song) {
        write_stdout(too_large_text);
        dos_close(file);
        return no_image(song_too_large);
    }
    uint16_t size = static_cast<uint16_t>(length);

    uint8_t *block = static_cast<uint8_t *>(dos_allocate(size));
    if (block == 0) {
        write_stdout(no_memory_text);
        dos_close(file);
        return no_image(song_no_memory);
    }

    uint16_t delivered = dos_read(file, block, size);
    dos_close(file);
    if (delivered < size) return no_image(song_read_short);

    // The block stays allocated when the image is refused: there is one
    // block per run, and the end of the program releases it.
    SongImage image = {block, size};
    SongLoadFailure layout = song_layout_failure(image);
    if (layout == song_track_count) refused_track_count = be16_at(block, 10);
    if (layout != song_loaded) return no_image(layout);
    song_load_failure = song_loaded;
    return image;
}
