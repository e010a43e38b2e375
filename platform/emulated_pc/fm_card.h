// SPDX-License-Identifier: MIT
// The FM card at ports 0x388 (index and status) and 0x389 (data): an index
// latch, the register file, and the chip's two timers and status byte driven
// by virtual time. Every completed register write is placed on virtual time
// and handed to the card's outputs (sound, files, or nothing).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "card_output.h"
#include "emulated_pc.h"
#include "ym3812/timers.h"

namespace pc {

inline constexpr uint16_t card_index_port = 0x388;
inline constexpr uint16_t card_data_port = 0x389;

void card_write(uint16_t port, uint8_t value);
uint8_t card_read(uint16_t port);

// The program ends: with `keep`, the outputs are finished at the current
// virtual time (the end of a VGM file, the last samples of a sound file) and
// their files take their targets' places; without, they are dropped and
// every earlier file stays as it was. False when an output could not be
// written, now or before (said on standard error). Only the first call acts.
bool card_close(bool keep = true);

// Idle point in real time: the sound outputs render up to now, so that the
// device never waits for a register write to be fed.
void card_advance();

// The card's latch, registers, timers and outputs, and its log for tests.
struct Card {
    bool opened = false; // outputs chosen (at the first access)
    bool absent = false; // reads 0xFF everywhere, takes no writes
    bool closed = false;
    bool failed = false; // an output could not be written
    uint8_t index = 0;   // the register that a data write goes to
    uint8_t registers[256] = {};
    ym3812::Timers timers;
    std::vector<std::unique_ptr<CardOutput>> outputs;
    bool logging = false;
    std::vector<RegisterWrite> log;
};

} // namespace pc
