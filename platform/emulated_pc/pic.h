// SPDX-License-Identifier: MIT
// Interrupt controller (port 0x20), as far as IRQ 0 goes: a request bit, an
// in-service bit, and the end-of-interrupt command 0x20 that clears in-service.
#pragma once

#include <cstdint>

namespace pc {

void pic_write(uint16_t port, uint8_t value);
uint8_t pic_read(uint16_t port);

// A timer edge: sets the request bit; returns false when one was already
// pending and the edge is lost.
bool pic_raise_irq0();
// IRQ 0's request and in-service bits. Whether it may be delivered is looked
// at on every port access, so the look is inline (pic_irq0_deliverable in
// parts.h).
struct Irq0Bits {
    bool request = false;
    bool in_service = false;
};
struct Pic {
    Irq0Bits irq0;
    uint64_t lost_edges = 0;
};
// Moves the request to in-service, as the processor's acknowledge does.
void pic_acknowledge_irq0();

bool pic_irq0_in_service();
uint64_t pic_lost_edges();

} // namespace pc
