// The player: its entry, song loading, the sequencer and playback control.
#pragma once

#include "platform/platform.h"
#include "player/song.h"
#include "player/song_image.h"

// Everything after a successful load: takes over the timer, plays the song
// from `image` while watching the keyboard, gives the timer back and ends the
// program.
[[noreturn]] void playback_phase(SongImage image);
