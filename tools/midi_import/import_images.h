// SPDX-License-Identifier: MIT
// The bytes of an imported song: its scheduled events written as song
// images for the player. A song that fits one image is written whole; a
// longer one is cut at the ticks of its events into consecutive images, each
// within the player's 65535 bytes, that played one after the other with the
// FM driver's state kept (player_run.h) sound as the one song would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/analysis/player_costs.h"
#include "tools/midi_import/import_schedule.h"
#include "tools/song_files/song_file.h"

namespace songtool {

// The song's events, each track's in the order the player is to play them.
struct ImportedEvents {
    std::vector<VoiceEvent> voices[voice_limit];
    std::vector<VoiceEvent> presets;
    uint32_t end_tick = 0; // every track's end
};

// What the song's first image says of it, and how its events are written.
struct SongHeading {
    uint16_t division = 0;
    int32_t tempo = 0;
    std::string title;
    bool rhythm_mode = false;
    int bend_range = 0; // 0: none
    bool names = true;  // track names, and each voice's first instrument's
    bool zero_velocity_offs = false;
    std::vector<std::string> timbre_names; // by the events' timbre index
    std::vector<Timbre> timbres;
};

// The events from tick `from` on, before `to` unless `last`, as one image
// whose tick 0 is `from`: the first (from 0) with the song's heading, each
// with its tracks ended at `to`, or at the song's end when `last`.
std::vector<uint8_t> write_image(const ImportedEvents &events, const SongHeading &heading,
                                 uint32_t from, uint32_t to, bool last);

// The whole song in images of at most `largest` bytes, each as long as it
// can be; the next begins at the tick of its first event. An image ends
// only where the player has done the work of its last events a whole tick
// before the next image's first (by `costs`, with ticks of `tick_clocks`),
// so that the sequencer comes to the next image at a timer interrupt of
// its own. Throws std::runtime_error when no such end leaves an image
// within `largest`.
std::vector<std::vector<uint8_t>> cut_images(const ImportedEvents &events,
                                             const SongHeading &heading, size_t largest,
                                             const PlayerCosts &costs, uint32_t tick_clocks);

} // namespace songtool
