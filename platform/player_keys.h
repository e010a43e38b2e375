// SPDX-License-Identifier: MIT
// The keys that the player answers while a song plays. The player acts on
// them, and the emulated PC's status line, which names them, follows the
// sound switch by the same rule.
#pragma once

#include <stdint.h>

// Stops the song.
constexpr uint8_t player_stop_key = 27; // Escape
// Switches the sound off and on: S, in either case.
constexpr bool player_switches_sound(uint8_t key) { return key == 'S' || key == 's'; }
