// SPDX-License-Identifier: MIT
// Rendering in blocks: runs of samples in which no key event happens and no
// LFO that an operator follows moves, so that each channel can run through
// the whole run with its state in registers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ym3812/chip.h"
#include "ym3812/envelope.h"

namespace ym3812 {

inline constexpr size_t block_max = 1024;

// What every channel of one block shares.
struct Block {
    size_t length = 0;            // 1 ... block_max samples
    unsigned vibrato = 0;         // vibrato position
    unsigned tremolo = 0;         // tremolo attenuation for operators that use it
    uint8_t steps[block_max];     // envelope step-table row of each sample
    uint64_t stepping_rates = 0;  // the rates that step at some sample of the block
    EnvelopeRun runs[slot_count]; // each slot's envelope run at the start of the block
    int32_t *on_time = nullptr;   // the sum of slots 0-14, per sample
    int32_t *late = nullptr;      // the sum of slots 15-17, per sample (written at i + 1)
};

// Whether a channel has nothing to hear: its carrier muted, and its
// modulator too when the connection is additive.
bool channel_silent(const Chip &chip, int c);

// The two-operator channels 0 ... channels - 1 through a block (0-5, or 0-8
// outside rhythm mode).
void channels_block(Chip &chip, int channels, const Block &block);

// A muted modulator's phase and feedback history (`newest`, `previous`)
// through `n` samples of phase step `increment`, with feedback `fb`.
void muted_modulator(Operator &mod, unsigned fb, uint32_t n, uint32_t increment, int32_t &newest,
                     int32_t &previous);

// Channels 6-8 in rhythm mode through a block, with the noise register.
void rhythm_block(Chip &chip, const Block &block);

} // namespace ym3812
