// SPDX-License-Identifier: MIT
// A whole MIDI file that takes more than one song image (import_images.h),
// played by songtool's own run of the real player (player_run.h) on the
// emulated PC in process, with the card's outputs that tunbox would have:
// the exports write one WAV, FLAC or VGM file of the whole, and play sounds
// it on the terminal with its keys (Escape stops it, S switches the sound).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songtool {

using SongImages = std::vector<std::vector<uint8_t>>;

// Writes the whole song into `output` as `kind` ("wav", "flac" or "vgm"),
// the file taking its place only when all of it was written; a song longer
// than `longest_seconds` is refused and nothing is written. `raw`: the
// chip's own output, without the card's output stage. Returns an empty
// text on success, else what went wrong.
std::string export_images(const SongImages &images, const std::string &kind,
                          const std::string &output, double longest_seconds, bool raw = false);

// What `songtool info` tells of a whole song in several images: the images,
// how long the player takes over it, its register writes and dropped ticks,
// and the loudness of its render. Throws std::runtime_error when it cannot
// be played or lasts longer than `longest_seconds`.
std::string describe_images(const SongImages &images, double longest_seconds);

// Plays the whole song to the outputs that TUNBOX_OUTPUT names (the sound
// device when unset) with the terminal's keys, as tunbox plays a song file.
// A break stops it as Escape does, and songtool then ends by it once the
// outputs are in order. Returns the exit status tunbox would give.
int play_images(const SongImages &images);

} // namespace songtool
