// SPDX-License-Identifier: MIT
// Playback control: plays the loaded song until it ends or Escape stops it.
#pragma once

#include "player/song.h"

void set_sound_enabled(int16_t new_state);
void control_loop();
void sequencer_install();
uint8_t sequencer_play(SongImage image);
void sequencer_remove();
// Everything after a successful load: takes over the timer, plays the song
// while watching the keyboard, gives the timer back and ends the program.
[[noreturn]] void playback_phase(SongImage image);
