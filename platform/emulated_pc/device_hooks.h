// SPDX-License-Identifier: MIT
// The events that the emulated devices raise for the programs' own features
// below the boundary (the status line, the song search, the menu's start
// checks and messages, the song's names in a capture). A device calls its
// hook where the event happens and knows nothing of what answers it; the
// features fill the table in (platform/features/feature_hooks.cpp), so that
// every include runs from the features down to the devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gd3_tag.h"

namespace pc {

struct DeviceHooks {
    // The FM card's first access, before its outputs are opened: true when
    // the card is to have no outputs at all.
    bool (*card_first_access)();
    // As the card's outputs open: the file that none of them may replace
    // (the song being played), or an empty text.
    std::string (*file_kept_from_outputs)();
    // DOS opens a file for reading: the path that `name` is opened at.
    std::string (*file_to_open)(const char *name);
    // DOS has opened the file at `path` for reading.
    void (*file_opened)(const std::string &path);
    // Each idle point of the DOS console services.
    void (*console_idle)();
    // The console hands the program a key.
    void (*key_taken)(uint8_t key);
    // The program ends (DOS exit), before the card's outputs are finished.
    void (*program_ending)();
    // The keyboard's first poll of a program, the menu being on its screen.
    void (*first_keyboard_poll)();
    // The command interpreter starts a child, and the child says something
    // on standard error (text as the host writes it).
    void (*child_starting)();
    void (*child_said)(const char *text, size_t length);
    // The settings ("NAME=VALUE") that a child gets in place of the menu's
    // own of those names; a NAME alone takes the menu's away.
    std::vector<std::string> (*child_settings)();
    // The names of the song that the program played, for a VGM capture.
    Gd3Fields (*song_tag)();
    // Power-on of the machine: the features back to their start state.
    void (*power_on)();
};

extern const DeviceHooks device_hooks;

} // namespace pc
