// SPDX-License-Identifier: MIT
// The menu's keyboard poll and its waits in BIOS ticks.
#pragma once

#include <functional>

namespace pc {

// A program's first poll puts the machine on the wall clock (a test's
// power-on keeps the fast steps); a test may look in at every poll.
struct Keyboard {
    bool pace_by_wall_clock = true;
    std::function<void()> on_poll;
};

} // namespace pc
