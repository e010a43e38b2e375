// SPDX-License-Identifier: MIT
// The clock driver: the player's time base.
//
// Channel 0 of the interval timer runs at one interrupt per song tick. The
// driver's handler on vector 08h keeps the BIOS time of day at its own rate
// whatever the song's rate, counts the interrupts down and calls
// sequencer_tick when the countdown runs out.
#pragma once

#include "platform/platform.h"

// Gives the timer a count (0 stands for 65536, the standard period) and keeps
// it for the BIOS time keeping. Callable from the foreground and from inside
// sequencer_tick: the caller's interrupt state is put back.
void clock_set_rate(uint16_t count);

// Arms the countdown: sequencer_tick is called at the n-th interrupt from now
// (0 stands for 65536). Callable from both contexts, like clock_set_rate.
void clock_set_countdown(uint16_t n);

// Sets the rate for a song's division (ticks per quarter note) and tempo
// (microseconds per quarter note): one interrupt per tick. A division of 0
// gives the standard period.
void clock_set_tempo(uint16_t division, int32_t tempo);

// The count that clock_set_tempo gives the timer, without programming it.
uint16_t clock_tempo_count(uint16_t division, int32_t tempo);

// Takes over vector 08h at the standard period; sequencer_tick is not called
// until clock_set_countdown arms the countdown. Foreground only, once.
void clock_install();

// Gives the timer back: standard period, the handler found at install back on
// vector 08h. Foreground only, and only after clock_install.
void clock_remove();

// The handler on vector 08h.
void clock_interrupt();

// Defined by the sequencer: dispatches every event that is due and returns the
// number of timer interrupts until it is to be called again (0: at once).
// Called with interrupts enabled; never entered twice.
uint16_t sequencer_tick();
