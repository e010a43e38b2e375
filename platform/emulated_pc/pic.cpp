// SPDX-License-Identifier: MIT
#include "pic.h"

#include "parts.h"

namespace pc {

namespace {

constexpr uint8_t end_of_interrupt = 0x20;

} // namespace

void pic_write(uint16_t port, uint8_t value) {
    if (port == 0x20 && value == end_of_interrupt) parts.pic.irq0.in_service = false;
}

uint8_t pic_read(uint16_t) { return 0x00; }

bool pic_raise_irq0() {
    if (parts.pic.irq0.request) {
        ++parts.pic.lost_edges;
        return false;
    }
    parts.pic.irq0.request = true;
    return true;
}

void pic_acknowledge_irq0() {
    parts.pic.irq0.request = false;
    parts.pic.irq0.in_service = true;
}

bool pic_irq0_in_service() { return parts.pic.irq0.in_service; }
uint64_t pic_lost_edges() { return parts.pic.lost_edges; }
} // namespace pc
