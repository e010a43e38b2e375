// SPDX-License-Identifier: MIT
// The menu's keyboard poll in the page: the page hands its keys in, and a
// poll that finds none gives the browser a few milliseconds (the menu's
// busy loop of polls then costs no processor time, and the page's events
// are taken meanwhile).
#include <emscripten.h>

#include <deque>
#include <functional>

#include "platform/emulated_pc/emulated_pc.h"
#include "platform/emulated_pc/keyboard.h"
#include "platform/platform.h"

namespace pc {

namespace {

constexpr int poll_pause_ms = 10;
// One BIOS tick, 65,536 periods of the timer's input clock, in milliseconds.
constexpr double tick_ms = 65536.0 * 1000.0 / 1193182.0;

struct Keyboard {
    std::deque<uint8_t> keys;
    std::function<void()> on_poll;
};

Keyboard keyboard;

} // namespace

void keyboard_on_poll(std::function<void()> hook) { keyboard.on_poll = std::move(hook); }
void keyboard_reset() { keyboard = Keyboard{}; }

} // namespace pc

// A key typed on the page or a row clicked: its character.
extern "C" EMSCRIPTEN_KEEPALIVE void web_key(int character) {
    pc::keyboard.keys.push_back(static_cast<uint8_t>(character));
}

KeyText poll_key() {
    if (pc::keyboard.on_poll) pc::keyboard.on_poll();
    KeyText key = {0, {0, 0}};
    if (pc::keyboard.keys.empty()) {
        emscripten_sleep(pc::poll_pause_ms);
        return key;
    }
    key.chars[0] = static_cast<char>(pc::keyboard.keys.front());
    pc::keyboard.keys.pop_front();
    key.length = 1;
    return key;
}

void wait_ticks(uint16_t ticks) { emscripten_sleep(static_cast<unsigned>(ticks * pc::tick_ms)); }
