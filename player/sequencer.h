// SPDX-License-Identifier: MIT
// The sequencer: turns the tracks of the loaded song into calls of the FM
// driver at the right moments. It runs inside the timer interrupt; the
// clock driver calls sequencer_tick whenever its countdown runs out. Its
// state and its steps are in player/player_state.h.
#pragma once

#include "platform/platform.h"

void sequencer_start();
void sequencer_stop();
// The timer interrupts until the next call, at least 1.
uint16_t sequencer_tick();
