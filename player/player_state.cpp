// SPDX-License-Identifier: MIT
#include "player/player_state.h"

SongImage song_image = {0, 0};
TrackTable track_table;
int16_t track_count = 0;
uint16_t division = 0;
SongLoadFailure song_load_failure = song_loaded;
uint16_t refused_track_count = 0;

int16_t sound_enabled = 1;
int16_t stored_volume[voice_total];
uint8_t playing;
uint8_t song_ended;
int32_t last_event_time;
uint32_t wait_left;

uint8_t clock_installed;

void player_reset() {
    song_image = SongImage{0, 0};
    track_table = TrackTable{};
    track_count = 0;
    division = 0;
    song_load_failure = song_loaded;
    refused_track_count = 0;

    sound_enabled = 1;
    for (int voice = 0; voice < voice_total; ++voice)
        stored_volume[voice] = 0;
    playing = 0;
    song_ended = 0;
    last_event_time = 0;
    wait_left = 0;

    clock_installed = 0;
}
