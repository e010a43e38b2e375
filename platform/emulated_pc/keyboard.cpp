// SPDX-License-Identifier: MIT
// The keyboard poll of the menu: returns at once with no key, one character,
// or a character 0 and the scan code of a key that has no character. It is
// an idle point, so the menu's busy loop of polls costs no processor time:
// a program paces it by the wall clock (the menu never opens the FM card,
// which would otherwise choose the pacing); a test that powered the machine
// on keeps the fast steps of virtual time.
#include "keyboard.h"

#include <functional>

#include "console.h"
#include "device_hooks.h"
#include "emulated_pc.h"
#include "machine.h"
#include "parts.h"
#include "platform/platform.h"
#include "screen.h"

namespace pc {

namespace {

// The first poll of a program puts the machine on the wall clock; returns
// whether this was it.
bool pace() {
    if (!parts.keyboard.pace_by_wall_clock) return false;
    parts.keyboard.pace_by_wall_clock = false;
    if (!real_time()) set_real_time(true);
    return true;
}

} // namespace

void keyboard_on_poll(std::function<void()> hook) { parts.keyboard.on_poll = std::move(hook); }

} // namespace pc

KeyText poll_key() {
    bool first = pc::pace();
    if (pc::parts.keyboard.on_poll) pc::parts.keyboard.on_poll();
    pc::screen_redraw_if_resized();
    pc::idle();
    KeyText key = {0, {0, 0}};
    bool waiting = pc::key_waiting();
    if (first) pc::device_hooks.first_keyboard_poll();
    if (!waiting) return key;
    key.chars[0] = static_cast<char>(pc::take_key());
    key.length = 1;
    // A key without a character comes as a 0 followed by its scan code.
    if (key.chars[0] == 0 && pc::key_waiting()) {
        key.chars[1] = static_cast<char>(pc::take_key());
        key.length = 2;
    }
    return key;
}

void wait_ticks(uint16_t ticks) {
    // One BIOS tick is one period of the timer at its standard rate.
    uint64_t until = pc::now() + static_cast<uint64_t>(ticks) * 65536u;
    while (pc::now() < until)
        pc::idle_passing_time();
}
