// SPDX-License-Identifier: MIT
// The clock driver's state. Module-level, 0 when the program is loaded; only
// the driver writes it (tests read it back).
#pragma once

#include "clock/clock.h"

// 1 when the timer period is 65536 (clock_count 0), else 0. Together the two
// give the period as a 17-bit number, 1 to 65536.
extern uint16_t clock_count_high;
// The count last given to the timer; 0 stands for 65536.
extern uint16_t clock_count;
// Timer input clocks elapsed, modulo 65536: its carries are the BIOS's ticks.
extern uint16_t clock_accumulator;
// The handler that vector 08h held at install, normally the BIOS's.
extern InterruptHandler clock_previous_handler;
// Timer interrupts left until the next sequencer_tick call, wrapping below 0
// while sequencer_tick runs (65535: one interrupt arrived during the call).
extern uint16_t clock_countdown;
// Non-zero while sequencer_tick runs.
extern uint8_t clock_busy;

// Whether the coming timer interrupt calls sequencer_tick: the countdown
// runs out there and no call is under way.
inline bool clock_sequencer_due() { return clock_countdown == 1 && clock_busy == 0; }

// Writes a count to timer channel 0: mode 3, low byte then high byte.
void clock_program_timer(uint16_t count);

// The driver's state back to its values at program load (tests and fuzzing
// play song after song in one process).
void clock_reset();
