// SPDX-License-Identifier: MIT
// The emulated BIOS: its timer handler (vector 08h at start-up), which
// advances the time-of-day tick count and sends end-of-interrupt, and the
// 256-entry vector table.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace pc {

// Ticks at midnight: the count wraps to 0 here, once a day.
inline constexpr uint32_t bios_ticks_per_day = 0x1800B0;

void bios_timer_handler();
uint32_t bios_tick_count();

InterruptHandler vector_get(uint8_t vector);
void vector_set(uint8_t vector, InterruptHandler handler);
// Whether a program has put a handler of its own in vector 08h: it has
// taken over the timer, as the player does to play.
bool timer_vector_replaced();
// The virtual time at which that happened first.
uint64_t timer_replaced_at();
// Whether a handler of the program's own is in vector 08h now.
bool timer_taken_over();

void bios_reset();

} // namespace pc
