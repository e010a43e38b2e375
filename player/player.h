// SPDX-License-Identifier: MIT
// The player: its entry, song loading, the sequencer and playback control.
#pragma once

#include "platform/platform.h"
#include "player/playback.h"
#include "player/song.h"
#include "player/song_image.h"
