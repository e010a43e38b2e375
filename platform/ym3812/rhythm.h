// SPDX-License-Identifier: MIT
// Rhythm mode: the noise generator and the phases that the hi-hat, snare
// and cymbal put in place of their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ym3812 {

// The noise generator: a 23-bit shift register with feedback x^23 + x^9 + 1,
// output at its top bit, stepped once per slot (18 times per sample). Its
// power-up value is arbitrary; the model starts it here.
inline constexpr uint32_t noise_seed = 0x400000;
inline constexpr uint32_t noise_mask = (1u << 23) - 1;

constexpr uint32_t noise_step(uint32_t n) {
    uint32_t f = n == 0 ? 1 : ((n >> 22) ^ (n >> 8)) & 1;
    return ((n << 1) | f) & noise_mask;
}

constexpr unsigned noise_output(uint32_t n) { return (n >> 22) & 1; }

// One sample, 18 steps, at once: each bit shifted in is bit 22 - i xor bit
// 8 - i of the register before it, so the first nine come from the register
// alone and the next nine from its bits 13 ... 5 and the first nine. (The
// register never becomes 0 from a non-zero value.)
constexpr uint32_t noise_advance_sample(uint32_t n) {
    const uint32_t first = ((n >> 14) ^ n) & 0x1FF;
    const uint32_t second = ((n >> 5) ^ first) & 0x1FF;
    return ((n << 18) | (first << 9) | second) & noise_mask;
}

// The register after 1 ... 64 samples in one go: the steps are linear over
// the bits, so each bit of the start contributes its own column.
inline constexpr size_t noise_jump_max = 64;

inline constexpr std::array<std::array<uint32_t, 23>, noise_jump_max + 1> noise_jump_columns = [] {
    std::array<std::array<uint32_t, 23>, noise_jump_max + 1> t{};
    for (unsigned bit = 0; bit < 23; ++bit) {
        uint32_t n = 1u << bit;
        for (size_t samples = 0; samples <= noise_jump_max; ++samples) {
            t[samples][bit] = n;
            n = noise_advance_sample(n);
        }
    }
    return t;
}();

constexpr uint32_t noise_jump(uint32_t n, size_t samples) {
    const std::array<uint32_t, 23> &column = noise_jump_columns[samples];
    uint32_t jumped = 0;
    for (unsigned bit = 0; bit < 23; ++bit)
        jumped ^= column[bit] & (0u - ((n >> bit) & 1));
    return jumped;
}

// The register `samples` samples on.
constexpr uint32_t noise_advance_samples(uint32_t n, size_t samples) {
    for (; samples > noise_jump_max; samples -= noise_jump_max)
        n = noise_jump(n, noise_jump_max);
    return noise_jump(n, samples);
}

// The noise bits that the hi-hat (slot 13) and snare (slot 16) read in a
// sample whose register started at `n`: the output after 13 and 16 steps.
constexpr unsigned noise_bit_hihat(uint32_t n) { return (n >> 9) & 1; }
constexpr unsigned noise_bit_snare(uint32_t n) { return (n >> 6) & 1; }

// The cymbal slot's phase bits 3 and 5, as the hi-hat latches them.
constexpr uint8_t cymbal_latch(unsigned cymbal_phase) {
    return static_cast<uint8_t>(cymbal_phase & 0x28);
}

// The tone bit that hi-hat and cymbal share, from the hi-hat slot's phase
// bits 2, 3, 7 and the cymbal slot's latched bits 3 and 5.
constexpr unsigned hihat_cymbal_bit(unsigned hihat_phase, uint8_t cymbal_bits) {
    unsigned h2 = (hihat_phase >> 2) & 1, h3 = (hihat_phase >> 3) & 1, h7 = (hihat_phase >> 7) & 1;
    unsigned t3 = (cymbal_bits >> 3) & 1, t5 = (cymbal_bits >> 5) & 1;
    return (h2 ^ h7) | (h3 ^ t5) | (t3 ^ t5);
}

constexpr unsigned hihat_phase(unsigned hihat_own_phase, uint8_t cymbal_bits, unsigned noise) {
    unsigned r = hihat_cymbal_bit(hihat_own_phase, cymbal_bits);
    return (r << 9) | ((r ^ noise) ? 0xD0u : 0x34u);
}

constexpr unsigned snare_phase(unsigned hihat_own_phase, unsigned noise) {
    unsigned h8 = (hihat_own_phase >> 8) & 1;
    return (h8 << 9) | ((h8 ^ noise) << 8);
}

// The cymbal sits at the peak of its half wave (0x100 on this chip).
constexpr unsigned cymbal_phase(unsigned hihat_own_phase, uint8_t cymbal_bits) {
    return (hihat_cymbal_bit(hihat_own_phase, cymbal_bits) << 9) | 0x100u;
}

// The same phases by table, for loops that run many samples: indexed by
// the hi-hat slot's phase bits 0-7 (the bits the tone reads), the cymbal's
// latched bits 3 and 5 moved to index bits 8 and 10, and for the hi-hat its
// noise bit at index bit 9, where the noise register holds it.
inline constexpr unsigned drum_tone_bits = 0xFF;
inline constexpr unsigned drum_noise_bit_hihat = 0x200;

constexpr unsigned cymbal_latch_index(unsigned cymbal_phase) {
    return static_cast<unsigned>(cymbal_latch(cymbal_phase)) << 5;
}

inline constexpr size_t drum_phase_table_size = 2048;

inline constexpr std::array<uint16_t, drum_phase_table_size> hihat_phase_table = [] {
    std::array<uint16_t, drum_phase_table_size> t{};
    for (unsigned i = 0; i < drum_phase_table_size; ++i)
        t[i] =
            static_cast<uint16_t>(hihat_phase(i & drum_tone_bits, (i >> 5) & 0x28, (i >> 9) & 1));
    return t;
}();

inline constexpr std::array<uint16_t, drum_phase_table_size> cymbal_phase_table = [] {
    std::array<uint16_t, drum_phase_table_size> t{};
    for (unsigned i = 0; i < drum_phase_table_size; ++i)
        t[i] = static_cast<uint16_t>(cymbal_phase(i & drum_tone_bits, (i >> 5) & 0x28));
    return t;
}();

} // namespace ym3812
