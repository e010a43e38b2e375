// SPDX-License-Identifier: MIT
// Power-on for tests: every part of the emulated PC back to its start state.
#include "bios.h"
#include "command.h"
#include "console.h"
#include "dos_files.h"
#include "emulated_pc.h"
#include "fm_card.h"
#include "keyboard.h"
#include "machine.h"
#include "pic.h"
#include "pit.h"
#include "platform/features/screen_messages.h"
#include "platform/features/songtool_hint.h"
#include "platform/features/status_line.h"
#include "platform/host/host_signals.h"
#include "port_bus.h"
#include "screen.h"

namespace pc {

void machine_reset() {
    machine_reset_core();
    pit_reset();
    pic_reset();
    bios_reset();
    bus_reset();
    console_reset();
    signals_reset();
    dos_reset();
    screen_reset();
    messages_reset();
    status_line_reset();
    songtool_hint_reset();
    keyboard_reset();
    command_reset();
    card_reset();
    card_use_outputs("none");
}

} // namespace pc
