// SPDX-License-Identifier: MIT
#include "bios.h"

#include <array>

#include "machine.h"

namespace pc {

namespace {

uint32_t tick_count = 0;

// At start-up every vector but the timer's is empty; nothing here calls them.
std::array<InterruptHandler, 256> boot_vectors() {
    std::array<InterruptHandler, 256> table{};
    table[0x08] = bios_timer_handler;
    return table;
}

std::array<InterruptHandler, 256> vectors = boot_vectors();
bool timer_replaced = false;
uint64_t timer_replaced_time = 0;

} // namespace

void bios_timer_handler() {
    if (++tick_count >= bios_ticks_per_day) tick_count = 0;
    port_out(0x20, 0x20);
}

uint32_t bios_tick_count() { return tick_count; }

InterruptHandler vector_get(uint8_t vector) { return vectors[vector]; }

void vector_set(uint8_t vector, InterruptHandler handler) {
    vectors[vector] = handler;
    if (vector == 0x08 && handler != bios_timer_handler && !timer_replaced) {
        timer_replaced = true;
        timer_replaced_time = now();
    }
}

uint64_t timer_replaced_at() { return timer_replaced_time; }

bool timer_taken_over() { return vectors[0x08] != bios_timer_handler; }

bool timer_vector_replaced() { return timer_replaced; }

void bios_reset() {
    tick_count = 0;
    vectors = boot_vectors();
    timer_replaced = false;
    timer_replaced_time = 0;
}

} // namespace pc

InterruptHandler dos_get_vector(uint8_t vector) { return pc::vector_get(vector); }
void dos_set_vector(uint8_t vector, InterruptHandler handler) { pc::vector_set(vector, handler); }
