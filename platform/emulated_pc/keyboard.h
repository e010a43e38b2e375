// SPDX-License-Identifier: MIT
// The menu's keyboard poll and its waits in BIOS ticks.
#pragma once

namespace pc {

// Power-on for a test: no poll hook, and the fast steps of virtual time kept
// (a program's first poll would put the machine on the wall clock).
void keyboard_reset();

} // namespace pc
