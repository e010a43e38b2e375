// SPDX-License-Identifier: MIT
#include "bios.h"

#include <array>

#include "machine.h"
#include "parts.h"

namespace pc {

void bios_timer_handler() {
    if (++parts.bios.tick_count >= bios_ticks_per_day) parts.bios.tick_count = 0;
    port_out(0x20, 0x20);
}

uint32_t bios_tick_count() { return parts.bios.tick_count; }

InterruptHandler vector_get(uint8_t vector) { return parts.bios.vectors[vector]; }

void vector_set(uint8_t vector, InterruptHandler handler) {
    parts.bios.vectors[vector] = handler;
    if (vector == 0x08 && handler != bios_timer_handler && !parts.bios.timer_replaced) {
        parts.bios.timer_replaced = true;
        parts.bios.timer_replaced_time = now();
    }
}

uint64_t timer_replaced_at() { return parts.bios.timer_replaced_time; }

bool timer_taken_over() { return parts.bios.vectors[0x08] != bios_timer_handler; }

bool timer_vector_replaced() { return parts.bios.timer_replaced; }

} // namespace pc

InterruptHandler dos_get_vector(uint8_t vector) { return pc::vector_get(vector); }
void dos_set_vector(uint8_t vector, InterruptHandler handler) { pc::vector_set(vector, handler); }
