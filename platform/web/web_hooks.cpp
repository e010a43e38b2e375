// SPDX-License-Identifier: MIT
// The page's answers to the events that the emulated devices raise. The
// page draws its own status line, opens no file through DOS, starts no
// child and writes no capture: the player's card there has no outputs (the
// page renders the chip's sound itself), and the rest asks nothing.
#include "platform/emulated_pc/device_hooks.h"

namespace pc {

namespace {

bool no_outputs() { return true; }
std::string nothing_kept() { return {}; }
std::string opened_as_named(const char *name) { return name; }
void nothing() {}
void key_ignored(uint8_t) {}
void text_ignored(const char *, size_t) {}
std::vector<std::string> no_settings() { return {}; }
Gd3Fields no_tag() { return {}; }

} // namespace

const DeviceHooks device_hooks = {
    .card_first_access = no_outputs,
    .file_kept_from_outputs = nothing_kept,
    .file_to_open = opened_as_named,
    .console_idle = nothing,
    .key_taken = key_ignored,
    .program_ending = nothing,
    .first_keyboard_poll = nothing,
    .child_starting = nothing,
    .child_said = text_ignored,
    .child_settings = no_settings,
    .song_tag = no_tag,
    .power_on = nothing,
};

} // namespace pc
