// SPDX-License-Identifier: MIT
// What a file handed to the page is, by its bytes alone: a song file the
// player takes as it is, or a MIDI file that the import makes one of.
#pragma once

#include <cstdint>
#include <vector>

namespace web {

enum class SongBytesKind { song, midi };

// A Standard MIDI File is a song file when it carries an instrument event
// (sequencer-specific, manufacturer 00 00 3F); any other is imported.
// Bytes that are no MIDI file at all go to the player, whose loader decides.
SongBytesKind song_bytes_kind(const std::vector<uint8_t> &bytes);

} // namespace web
