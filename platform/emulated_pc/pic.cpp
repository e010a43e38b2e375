// SPDX-License-Identifier: MIT
#include "pic.h"

namespace pc {

namespace {

constexpr uint8_t end_of_interrupt = 0x20;

uint64_t lost_edges = 0;

} // namespace

void pic_write(uint16_t port, uint8_t value) {
    if (port == 0x20 && value == end_of_interrupt) pic_irq0.in_service = false;
}

uint8_t pic_read(uint16_t) { return 0x00; }

bool pic_raise_irq0() {
    if (pic_irq0.request) {
        ++lost_edges;
        return false;
    }
    pic_irq0.request = true;
    return true;
}

void pic_acknowledge_irq0() {
    pic_irq0.request = false;
    pic_irq0.in_service = true;
}

bool pic_irq0_in_service() { return pic_irq0.in_service; }
uint64_t pic_lost_edges() { return lost_edges; }
void pic_reset() {
    pic_irq0 = Irq0Bits{};
    lost_edges = 0;
}

} // namespace pc
