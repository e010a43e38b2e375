// SPDX-License-Identifier: MIT
// The timer's rate, the countdown, and the conversion of a song tempo into a
// timer count.
#include "clock/clock_state.h"

namespace {

constexpr uint16_t timer_mode_port = 0x43;
constexpr uint16_t timer_channel0_port = 0x40;
// Channel 0, count written low byte then high byte, mode 3 (square wave),
// binary counting.
constexpr uint8_t timer_mode_square_wave = 0x36;

// Timer input clocks per millisecond: 1193.182 rounded up, so ticks run
// 0.069 % long.
constexpr int32_t clocks_per_ms = 1194;

constexpr int32_t longest_count = 65535;

// The shortest period that a tempo is given when its quotient comes out below 2
// (the song asks for ticks shorter than two timer clocks, or for a tempo under
// one millisecond per quarter note): one millisecond, 1194 clocks. Every
// interrupt costs the machine time (the acknowledge is a port access, a
// register write to the FM chip 43 more), and a tick that does not finish
// before the next ones are due is called again at once, so a period of a few
// clocks would keep the machine inside the handler and the keyboard would
// never be polled. At one tick a millisecond the load is that of the rate
// every song starts at (count 1243, 960 ticks a second), at which the player
// keeps up: a tick of two dozen register writes still fits in one period.
constexpr uint16_t shortest_count = 1194;

// The shortest count that the timer is given as it comes. At a count of 1
// (a period of one clock, which mode 3 does not even take) an interrupt is
// due again before the handler has returned from the last one: the machine
// never leaves the handler, the keyboard is never polled, and not even the
// break ends the song. From two clocks on the foreground gets its turn.
constexpr int32_t shortest_usable_count = 2;

// Brings a quotient into a count for the timer, keeping the song as close to
// its speed as the timer allows: above 65535 the longest period (count 0,
// 65536 clocks), below 2 the shortest period above.
uint16_t count_in_range(int32_t quotient) {
    if (quotient > longest_count) return 0;
    if (quotient < shortest_usable_count) return shortest_count;
    return static_cast<uint16_t>(quotient);
}

} // namespace

void clock_program_timer(uint16_t count) {
    port_out(timer_mode_port, timer_mode_square_wave);
    port_out(timer_channel0_port, static_cast<uint8_t>(count & 0xFF));
    port_out(timer_channel0_port, static_cast<uint8_t>(count >> 8));
}

void clock_set_rate(uint16_t count) {
    InterruptState saved = interrupts_save();
    interrupts_disable();
    clock_count = count;
    clock_count_high = count == 0 ? 1 : 0;
    clock_program_timer(count);
    // The accumulator is left as it is: the BIOS time keeping carries its
    // phase across changes of rate.
    interrupts_restore(saved);
}

void clock_set_countdown(uint16_t n) {
    InterruptState saved = interrupts_save();
    interrupts_disable();
    clock_countdown = n;
    interrupts_restore(saved);
}

uint16_t clock_tempo_count(uint16_t division, int32_t tempo) {
    if (division == 0) return 0; // no division: the standard period
    // The tempo is cut to whole milliseconds before it is multiplied; a
    // tempo of three bytes keeps the product under 20031739.
    int32_t ms = tempo / 1000;
    int32_t product = ms * clocks_per_ms;
    return count_in_range(product / static_cast<int32_t>(division));
}

void clock_set_tempo(uint16_t division, int32_t tempo) {
    clock_set_rate(clock_tempo_count(division, tempo));
}
