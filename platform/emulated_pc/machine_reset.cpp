// SPDX-License-Identifier: MIT
// The emulated PC's parts, and the power-on for tests that puts them back.
#include "device_hooks.h"
#include "emulated_pc.h"
#include "parts.h"
#include "platform/host/host_signals.h"
#include "screen_display.h"

namespace pc {

Parts parts;

void machine_reset() {
    dos_release_blocks();
    parts = Parts{};
    // A test keeps the fast steps of virtual time, where a program's first
    // poll would put the machine on the wall clock.
    parts.keyboard.pace_by_wall_clock = false;
    display_reset();
    signals_reset();
    device_hooks.power_on();
    card_use_outputs("none");
}

} // namespace pc
