// SPDX-License-Identifier: MIT
// What `songtool info` prints of a song file, and of a MIDI file as play,
// render and vgm take it: whole, one song image or several.
#pragma once

#include <string>

#include "tools/midi_import/midi_import.h"

namespace songtool {

// The song file `song`, named as `name`: its listing, the player's time
// over it and the loudness of its render through `player`. Returns the
// status songtool ends with; throws as the analysis does.
int describe_song_file(const std::string &song, const std::string &name, const std::string &player,
                       double longest_seconds);

// The MIDI file `midi`, named as `name`: its warnings and the import's
// summary, then the song as describe_song_file tells it when it fits one
// image, else its images, the player's time over the whole and the
// loudness of its render.
int describe_midi_file(const std::string &midi, const std::string &name,
                       const ImportOptions &options, const std::string &player,
                       double longest_seconds);

} // namespace songtool
