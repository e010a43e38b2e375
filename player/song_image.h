// SPDX-License-Identifier: MIT
// The song image: the whole song file, byte for byte, in one memory block.
#pragma once

#include "platform/platform.h"

// Positions in the image are 16-bit offsets from its first byte, so a song
// file of at most 65535 bytes fits. The image is made once by
// load_song_file, held by the player for the whole run and never freed or
// changed; the end of the program releases its block.
struct SongImage {
    const uint8_t *bytes; // the block; 0 for no image
    uint16_t length;      // bytes in the block
};

// Reads the song file at `path` into one block of exactly its length, with
// one read. Returns no image (bytes 0) when the file cannot be opened, is
// longer than 65535 bytes ("File too large.\n" on standard output), no block
// of its length is to be had ("Insufficient memory available for reading
// input file.\n" on standard output), the read delivers fewer bytes than the
// length, or the song's layout does not fit the image (song_layout_fits).
// The caller reports every failure as a file that cannot be read, and its
// reason (song_load_failure).
SongImage load_song_file(const char *path);

// Why load_song_file returned no image, for the one line of the player's
// reason on standard error.
enum SongLoadFailure : uint8_t {
    song_loaded,      // it returned the image
    song_not_opened,  // the file could not be opened (dos_open_error says why)
    song_too_large,   // longer than 65535 bytes
    song_no_memory,   // no block of its length
    song_read_short,  // the read delivered fewer bytes than the length
    song_not_a_song,  // its layout does not fit the image
    song_track_count, // a song file's header with a track count outside 1 to 16
};
// Why the last load_song_file returned no image (song_loaded after an image).
extern SongLoadFailure song_load_failure;
// The number of tracks in the header of a song refused for its track count.
extern uint16_t refused_track_count;

// Whether the song's header and its tracks lie inside the image, so that
// nothing the player does with the image reads outside it: the 14-byte
// header is there, the header chunk's length stays inside the image, the
// number of tracks is 1 to 16, and each of that many chunks after the header
// has its 8-byte chunk header and all of its data inside the image. Offsets
// are added here in full, without 16-bit wrap. Identifiers are not examined,
// and chunks after the last track are not looked at.
bool song_layout_fits(SongImage image);

// What song_layout_fits found: song_loaded when the layout fits, else
// song_track_count for a header of a Standard MIDI File ("MThd") whose
// number of tracks is outside 1 to 16, song_not_a_song for anything else.
SongLoadFailure song_layout_failure(SongImage image);
