// SPDX-License-Identifier: MIT
// The player's inside: the state of the song, the sequencer and the
// playback control, and the steps that the sequencer's tick is made of.
// Module-level, with program lifetime; the loader fills the song's part
// before play, from then on the sequencer and the playback control change
// it (tests read it back).
#pragma once

#include "player/song.h"

inline constexpr int voice_total = 11; // voices 0 to 10 across both modes

// ---- The song ----
// The image that parse_song read; the sequencer reads its events from it.
extern SongImage song_image;
extern TrackTable track_table;
// Where the sequencer reads track `track` next: its offset in the image.
inline uint16_t track_cursor(int track) { return track_table.cursor[track]; }
// Number of tracks, from the header; at most track_capacity.
extern int16_t track_count;
// Ticks per quarter note, from the header, used as it comes.
extern uint16_t division;

// ---- The sequencer ----
// 0 while the sound is switched off: notes and volumes are only stored.
extern int16_t sound_enabled;
// The last volume of each voice, given back when the sound comes on.
extern int16_t stored_volume[voice_total];
// Non-zero while the song plays.
extern uint8_t playing;
// Set when the last track has ended.
extern uint8_t song_ended;
// The absolute time in ticks of the event dispatched last.
extern int32_t last_event_time;
// The part of a wait longer than the clock driver's 16-bit countdown, still
// to be waited before the next event.
extern uint32_t wait_left;

int32_t schedule_next();
void handle_channel_event(uint8_t status);
void handle_note_on(uint16_t voice, uint8_t key, uint8_t velocity);
void handle_meta_event();
void handle_sequencer_specific(uint16_t sub_type, uint16_t data);
void skip_sysex();

// ---- The playback control ----
// Non-zero while the clock driver is installed.
extern uint8_t clock_installed;

// The player's state back to its values at program load (tests and fuzzing
// play song after song in one process).
void player_reset();
