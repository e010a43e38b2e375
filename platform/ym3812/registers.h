// SPDX-License-Identifier: MIT
// Register fields, read through accessors named for what they are, and the
// map between slots, operator register offsets and channels.
//
//   reg   bits                         per
//   01    b5 wave select enable        chip
//   02    timer 1 preset               chip
//   03    timer 2 preset               chip
//   04    b7 IRQ reset, b6-5 masks, b1-0 starts   chip
//   08    b7 composite sine mode, b6 note select  chip
//   20+   b7 tremolo, b6 vibrato, b5 sustaining, b4 key-scale rate, b3-0 multiplier   operator
//   40+   b7-6 key-scale level, b5-0 total level   operator
//   60+   b7-4 attack rate, b3-0 decay rate        operator
//   80+   b7-4 sustain level, b3-0 release rate    operator
//   A0+   F-number low 8 bits                      channel
//   B0+   b5 key, b4-2 block, b1-0 F-number high   channel
//   BD    b7 tremolo depth, b6 vibrato depth, b5 rhythm, b4-0 BD SD TOM TC HH keys   chip
//   C0+   b3-1 feedback, b0 additive connection    channel
//   E0+   b1-0 waveform                            operator
#pragma once

#include <cstdint>

#include "ym3812/chip.h"

namespace ym3812 {

// Operators.
inline bool tremolo_enabled(const Operator &op) { return op.reg_20 & 0x80; }
inline bool vibrato_enabled(const Operator &op) { return op.reg_20 & 0x40; }
inline bool sustaining(const Operator &op) { return op.reg_20 & 0x20; }
inline bool key_scale_rate(const Operator &op) { return op.reg_20 & 0x10; }
inline unsigned multiplier(const Operator &op) { return op.reg_20 & 0x0F; }
inline unsigned key_scale_level(const Operator &op) { return op.reg_40 >> 6; }
inline unsigned total_level(const Operator &op) { return op.reg_40 & 0x3F; }
inline unsigned attack_rate(const Operator &op) { return op.reg_60 >> 4; }
inline unsigned decay_rate(const Operator &op) { return op.reg_60 & 0x0F; }
inline unsigned sustain_level(const Operator &op) { return op.reg_80 >> 4; }
inline unsigned release_rate(const Operator &op) { return op.reg_80 & 0x0F; }
inline unsigned waveform(const Operator &op) { return op.reg_e0 & 0x03; }
// The channel's F-number, block and key, as the slot has taken them.
inline unsigned fnumber(const Operator &op) { return op.reg_a0 | (op.reg_b0 & 0x03u) << 8; }
inline unsigned block(const Operator &op) { return (op.reg_b0 >> 2) & 0x07; }
inline bool key_on(const Operator &op) { return op.reg_b0 & 0x20; }

// Channels.
inline unsigned feedback(const Channel &ch) { return (ch.reg_c0 >> 1) & 0x07; }
inline bool additive(const Channel &ch) { return ch.reg_c0 & 0x01; }

// Chip-wide bits.
inline bool wave_select_enabled(const Chip &chip) { return chip.reg_01 & 0x20; }
inline bool composite_sine_mode(const Chip &chip) { return chip.reg_08 & 0x80; }
inline bool note_select(const Chip &chip) { return chip.reg_08 & 0x40; }
inline bool tremolo_deep(const Chip &chip) { return chip.reg_bd & 0x80; }
inline bool vibrato_deep(const Chip &chip) { return chip.reg_bd & 0x40; }
inline bool rhythm_mode(const Chip &chip) { return chip.reg_bd & 0x20; }

// Timer 1's start bit in register 04.
inline bool timer1_running(const Timers &t) { return t.control & 0x01; }

// Drum key bits of register BD.
inline constexpr uint8_t drum_bass = 0x10;
inline constexpr uint8_t drum_snare = 0x08;
inline constexpr uint8_t drum_tom = 0x04;
inline constexpr uint8_t drum_cymbal = 0x02;
inline constexpr uint8_t drum_hihat = 0x01;

// The rhythm slots: the bass drum's two operators on channel 6, hi-hat and
// snare on channel 7, tom-tom and cymbal on channel 8.
inline constexpr int slot_bass_modulator = 12;
inline constexpr int slot_hihat = 13;
inline constexpr int slot_tom = 14;
inline constexpr int slot_bass_carrier = 15;
inline constexpr int slot_snare = 16;
inline constexpr int slot_cymbal = 17;

// The first slot whose output the chip mixes one sample late (the carriers
// of channels 6-8).
inline constexpr int first_late_slot = 15;

// Slot of an operator register offset (the low 5 bits of 20-35, ...), or -1
// for the offsets that select nothing.
constexpr int slot_of_offset(unsigned offset) {
    if (offset >= 0x16 || (offset & 7) >= 6) return -1;
    return static_cast<int>(6 * (offset >> 3) + (offset & 7));
}

constexpr int channel_of_slot(int slot) { return 3 * (slot / 6) + (slot % 6) % 3; }
constexpr bool is_carrier(int slot) { return slot % 6 >= 3; }
constexpr int modulator_slot(int channel) { return 6 * (channel / 3) + channel % 3; }
constexpr int carrier_slot(int channel) { return modulator_slot(channel) + 3; }

// Channel of a channel register's low nibble (A_, B_, C_), or -1. The chip
// compares the address against its slot counter, so nibbles 9-B reach
// channels 0-2 again, E-F channels 0-1, and C-D nothing.
constexpr int channel_of_nibble(unsigned nibble) {
    constexpr int8_t map[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, -1, -1, 0, 1};
    return map[nibble & 0x0F];
}

// The chip commits a channel write when its slot counter meets the address.
// The nibbles 9-B meet it only after both slots of the channel they alias
// have passed in the sample, so both take the write one sample late.
constexpr bool late_alias(unsigned nibble) { return nibble >= 0x9 && nibble <= 0xB; }

// The modulators of channels 0-2 (slots 0-2) have passed when the counter
// meets their channel's address, so they take its writes one sample after
// their carriers. Feedback and connection act through the modulator, so on
// these channels they come one sample late for both slots.
constexpr bool modulator_lags(int channel) { return channel < 3; }

} // namespace ym3812
