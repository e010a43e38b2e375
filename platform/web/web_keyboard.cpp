// SPDX-License-Identifier: MIT
// The menu's keyboard poll in the page: the page hands its keys in, and a
// poll that finds none gives the browser a few milliseconds (the menu's
// busy loop of polls then costs no processor time, and the page's events
// are taken meanwhile).
#include <emscripten.h>

#include <deque>

#include "platform/platform.h"

namespace pc {

namespace {

constexpr int poll_pause_ms = 10;
// One BIOS tick, 65,536 periods of the timer's input clock, in milliseconds.
constexpr double tick_ms = 65536.0 * 1000.0 / 1193182.0;

// The keys that the page has handed in and the menu not yet taken: the
// page's, not the machine's, so a player's power-on leaves them.
std::deque<uint8_t> page_keys;

} // namespace

} // namespace pc

// A key typed on the page or a row clicked: its character.
extern "C" EMSCRIPTEN_KEEPALIVE void web_key(int character) {
    pc::page_keys.push_back(static_cast<uint8_t>(character));
}

KeyText poll_key() {
    KeyText key = {0, {0, 0}};
    if (pc::page_keys.empty()) {
        emscripten_sleep(pc::poll_pause_ms);
        return key;
    }
    key.chars[0] = static_cast<char>(pc::page_keys.front());
    pc::page_keys.pop_front();
    key.length = 1;
    return key;
}

void wait_ticks(uint16_t ticks) { emscripten_sleep(static_cast<unsigned>(ticks * pc::tick_ms)); }
