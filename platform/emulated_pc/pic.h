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
// at on every port access, so the look is inline.
struct Irq0Bits {
    bool request = false;
    bool in_service = false;
};
inline Irq0Bits pic_irq0;
// Whether IRQ 0 may be delivered now (requested, not in service).
inline bool pic_irq0_deliverable() { return pic_irq0.request && !pic_irq0.in_service; }
// Moves the request to in-service, as the processor's acknowledge does.
void pic_acknowledge_irq0();

bool pic_irq0_in_service();
uint64_t pic_lost_edges();
void pic_reset();

} // namespace pc
