// SPDX-License-Identifier: MIT
// The emulated PC's parts as one value: the processor and its pacing, the
// timer, the interrupt controller, the BIOS, the port bus, the console, DOS,
// the text screen, the keyboard poll, the command interpreter and the FM
// card. A program starts with them as their types give them; a test's
// power-on (machine_reset) puts the whole value back.
#pragma once

#include "bios.h"
#include "command.h"
#include "console.h"
#include "dos_files.h"
#include "fm_card.h"
#include "keyboard.h"
#include "machine.h"
#include "pic.h"
#include "pit.h"
#include "port_bus.h"
#include "screen.h"

namespace pc {

struct Parts {
    Processor cpu;
    Pacing pacing;
    Pit pit;
    Pic pic;
    Bios bios;
    Bus bus;
    Console console;
    Dos dos;
    Screen screen;
    Keyboard keyboard;
    Command command;
    Card card;
};

extern Parts parts;

// Looked at on every port access, so inline: the timer's next edge, and
// whether IRQ 0 may be delivered now (requested, not in service).
inline uint64_t pit_next_edge() { return parts.pit.next_edge; }
inline void pit_sync(uint64_t now) {
    if (now >= parts.pit.next_edge) pit_edges_reached(now);
}
inline bool pic_irq0_deliverable() { return parts.pic.irq0.request && !parts.pic.irq0.in_service; }

} // namespace pc
