// SPDX-License-Identifier: MIT
// The port bus: every in and out costs one clock of virtual time and is an
// instruction boundary; the port number picks the device.
#include "port_bus.h"

#include "emulated_pc.h"
#include "fm_card.h"
#include "machine.h"
#include "parts.h"
#include "pic.h"
#include "pit.h"

namespace pc {

namespace {

void device_write(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x20:
        pic_write(port, value);
        break;
    case 0x40:
    case 0x43:
        pit_write(port, value);
        break;
    case card_index_port:
    case card_data_port:
        card_write(port, value);
        break;
    default:
        break; // nothing answers there
    }
}

uint8_t device_read(uint16_t port) {
    switch (port) {
    case 0x20:
        return pic_read(port);
    case 0x40:
    case 0x43:
        return pit_read(port);
    case card_index_port:
    case card_data_port:
        return card_read(port);
    default:
        return 0xFF; // an empty bus floats high
    }
}

} // namespace

void bus_log_accesses(bool on) { parts.bus.logging = on; }
const std::vector<PortAccess> &bus_accesses() { return parts.bus.accesses; }
void bus_clear_accesses() { parts.bus.accesses.clear(); }
void bus_set_read_hook(PortReadHook hook) { parts.bus.read_hook = std::move(hook); }
} // namespace pc

void port_out(uint16_t port, uint8_t value) {
    if (pc::parts.bus.logging) pc::parts.bus.accesses.push_back({pc::now(), port, value, true});
    pc::device_write(port, value);
    pc::spend_port_clock();
}

uint8_t port_in(uint16_t port) {
    std::optional<uint8_t> hooked;
    if (pc::parts.bus.read_hook) hooked = pc::parts.bus.read_hook(port);
    uint8_t value = hooked ? *hooked : pc::device_read(port);
    if (pc::parts.bus.logging) pc::parts.bus.accesses.push_back({pc::now(), port, value, false});
    pc::spend_port_clock();
    return value;
}
