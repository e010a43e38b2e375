// SPDX-License-Identifier: MIT
// What the page plays or renders: a song through the player, or a register
// log through the chip model alone. Either renders as far as it is asked,
// a block at a time, and takes the player's keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/emulated_pc/emulated_pc.h"

namespace web {

class Playback {
  public:
    virtual ~Playback() = default;
    // Renders up to sample `target` (or the end) and returns the samples
    // made since the last call: whole blocks, then the rest at the end.
    virtual const std::vector<int16_t> &render_to(uint64_t target) = 0;
    virtual const std::vector<int16_t> &made() const = 0;
    virtual bool ended() const = 0;
    // The length in samples, as it plays now.
    virtual uint64_t length() const = 0;
    virtual void type_key(uint8_t character) = 0;
    // Every register write, its time in timer input clocks from the start.
    virtual const std::vector<pc::RegisterWrite> &writes() const = 0;
    virtual const std::string &title() const = 0;
};

// A VGM file plays as a register log; any other file as a song (a MIDI
// file through the import). Throws std::runtime_error with what is wrong.
std::unique_ptr<Playback> open_playback(std::vector<uint8_t> bytes);

} // namespace web
