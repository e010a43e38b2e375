// SPDX-License-Identifier: MIT
// The emulated BIOS: its timer handler (vector 08h at start-up), which
// advances the time-of-day tick count and sends end-of-interrupt, and the
// 256-entry vector table.
#pragma once

#include <array>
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

// At start-up every vector but the timer's is empty; nothing here calls them.
constexpr std::array<InterruptHandler, 256> boot_vectors() {
    std::array<InterruptHandler, 256> table{};
    table[0x08] = bios_timer_handler;
    return table;
}

// The BIOS's data: its tick count, the vector table, and when the timer's
// vector was first taken over.
struct Bios {
    uint32_t tick_count = 0;
    std::array<InterruptHandler, 256> vectors = boot_vectors();
    bool timer_replaced = false;
    uint64_t timer_replaced_time = 0;
};

} // namespace pc
