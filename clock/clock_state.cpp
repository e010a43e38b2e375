// SPDX-License-Identifier: MIT
#include "clock/clock_state.h"

// The driver's state, in this order. On a PC in real mode the handler would
// also keep the program's data segment (taken at install), the interrupted
// stack while sequencer_tick runs, and a stack of its own of 512 bytes; on
// this machine there are no segments to load and the handler runs on the
// stack it interrupted, so those three have no counterpart here.
uint16_t clock_count_high;
uint16_t clock_count;
uint16_t clock_accumulator;
InterruptHandler clock_previous_handler;
uint16_t clock_countdown;
uint8_t clock_busy;

void clock_reset() {
    clock_count_high = 0;
    clock_count = 0;
    clock_accumulator = 0;
    clock_previous_handler = nullptr;
    clock_countdown = 0;
    clock_busy = 0;
}
