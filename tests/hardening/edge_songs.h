// SPDX-License-Identifier: MIT
// Songs for the tests at the programs' edges: notes that keep the player
// busy for a given time, and a wait of hours.
#pragma once

#include "support/song_bytes.h"

// Voices 0 to 2 take turns with a note every tenth of a second (at 96
// ticks a half second), for `seconds`.
inline Bytes song_of_notes(int seconds) {
    Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    for (int i = 0; i < seconds * 10; ++i) {
        uint8_t voice = static_cast<uint8_t>(i % 3);
        Bytes note = {0x00,
                      static_cast<uint8_t>(0x90 | voice),
                      static_cast<uint8_t>(60 + i % 12),
                      100,
                      19,
                      static_cast<uint8_t>(0x80 | voice),
                      60,
                      0};
        track.insert(track.end(), note.begin(), note.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    return join({header(1, 6, 96), chunk(track)});
}

// At time 0, the FM instrument event that sets melodic mode: songtool takes
// a Standard MIDI File with such an event for a song, one without for a
// MIDI file to import.
inline const Bytes melodic_mode_event = {0x00, 0xFF, 0x7F, 0x06, 0x00,
                                         0x00, 0x3F, 0x00, 0x02, 0x00};

// A note on voice 0 at once (after melodic mode's event when `fm_event`
// says so), then `ticks` before its note off (at 96 ticks a
// half second). The longest wait a quantity holds, 0x0FFFFFFF ticks, is
// about 389 hours.
inline Bytes song_with_a_wait(uint32_t ticks = 0x0FFFFFFF, bool fm_event = false) {
    Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    if (fm_event) track = join({track, melodic_mode_event});
    track = join(
        {track, {0x00, 0x90, 60, 100}, quantity(ticks), {0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});
    return join({header(1, 6, 96), chunk(track)});
}
