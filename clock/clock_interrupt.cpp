// SPDX-License-Identifier: MIT
// The timer interrupt: taking vector 08h over and giving it back, and the
// handler that keeps the BIOS time of day and calls the sequencer.
#include "clock/clock_state.h"

namespace {

constexpr uint8_t timer_vector = 0x08;
constexpr uint16_t interrupt_controller_port = 0x20;
constexpr uint8_t end_of_interrupt = 0x20;

} // namespace

void clock_install() {
    clock_program_timer(0);
    clock_count_high = 1;
    clock_count = 0;
    clock_accumulator = 0;
    clock_busy = 0;
    // The countdown is left at 0: it wraps to 65535 at the first interrupt,
    // so sequencer_tick waits for clock_set_countdown.
    clock_previous_handler = dos_get_vector(timer_vector);
    dos_set_vector(timer_vector, clock_interrupt);
}

void clock_remove() {
    clock_program_timer(0);
    dos_set_vector(timer_vector, clock_previous_handler);
}

void clock_interrupt() {
    // The BIOS's handler is built for one call per 65536 timer clocks: pass
    // it exactly those interrupts in which the clocks elapsed carry past a
    // multiple of 65536 (every one at the standard period). It acknowledges
    // the controller itself; otherwise the acknowledge is ours. Either way it
    // comes before any sequencer work, so that further timer interrupts get
    // through once interrupts are enabled for sequencer_tick.
    uint16_t before = clock_accumulator;
    clock_accumulator = static_cast<uint16_t>(before + clock_count);
    if (clock_accumulator < before || clock_count_high != 0)
        call_as_interrupt(clock_previous_handler);
    else
        port_out(interrupt_controller_port, end_of_interrupt);

    clock_countdown = static_cast<uint16_t>(clock_countdown - 1);
    if (clock_countdown != 0) return;
    // An interrupt nested under sequencer_tick only counts.
    if (clock_busy != 0) return;

    for (;;) {
        clock_busy = 1;
        interrupts_enable();
        uint16_t ticks = sequencer_tick();
        interrupts_disable();
        clock_busy = 0;
        // Each interrupt during the call took the countdown one below 0.
        uint16_t missed = static_cast<uint16_t>(0 - clock_countdown);
        if (missed < ticks) {
            clock_countdown = static_cast<uint16_t>(clock_countdown + ticks);
            break;
        }
        // The next call is already due: make it at once. The overdue ticks
        // beyond it are dropped, not made up: the song falls behind.
        clock_countdown = 0;
    }
    interrupts_enable();
}
