// The player's module state back to its values at program load, so that one
// process can play song after song as if each were a fresh run: the
// sequencer's and the playback control's variables, the clock driver's and
// the FM driver's. The emulated PC itself is powered on again with
// pc::machine_reset; fm_detect_and_init then gives the driver its defaults.
#pragma once

#include <cstring>

#include "clock/clock_state.h"
#include "fm/fm_state.h"
#include "player/playback.h"
#include "player/sequencer.h"
#include "player/song.h"

inline void reset_player_state() {
    clock_installed = 0;
    sound_enabled = 1;
    memset(stored_volume, 0, sizeof stored_volume);
    playing = 0;
    song_ended = 0;
    last_event_time = 0;
    track_table = TrackTable{};
    track_count = 0;
    division = 0;
    song_image = SongImage{0, 0};

    clock_count_high = 0;
    clock_count = 0;
    clock_accumulator = 0;
    clock_previous_handler = 0;
    clock_countdown = 0;
    clock_busy = 0;

    io_port = 0;
    voice_count = 0;
    rhythm_mode = 0;
    drum_bits = 0;
    am_depth = 0;
    vibrato_depth = 0;
    note_select = 0;
    wave_select_enable = 0;
    bend_range = 0;
    memset(voice_note, 0, sizeof voice_note);
    memset(voice_key, 0, sizeof voice_key);
    memset(voice_bend, 0, sizeof voice_bend);
    memset(voice_b0, 0, sizeof voice_b0);
    memset(voice_volume, 0, sizeof voice_volume);
    memset(operator_params, 0, sizeof operator_params);
}
