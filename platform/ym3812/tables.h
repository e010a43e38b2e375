// SPDX-License-Identifier: MIT
// The chip's constant tables, built at compile time.
//
// The two ROMs (a quarter wave of log-sine and one octave of exponent) are
// computed from their defining formulas in double precision; the nearest
// rounding tie is 0.0003 away, far above the error of the series used here.
// The tables the render loop reads (attenuation to linear amplitude, the four
// waveforms over a whole cycle, the envelope step sizes) are derived from
// them so that the per-sample work is a few look-ups.
#pragma once

#include <array>
#include <cstdint>

namespace ym3812 {

namespace math {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double ln2 = 0.69314718055994530942;

// sin(x) for 0 <= x <= pi/2 by its Taylor series.
constexpr double sine(double x) {
    double term = x;
    double sum = x;
    for (int n = 1; n < 30; ++n) {
        term *= -x * x / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

// ln(y) for y > 0: y = m * 2^e with 1 <= m < 2, ln(m) = 2 atanh((m-1)/(m+1)).
constexpr double natural_log(double y) {
    int e = 0;
    while (y < 1.0) {
        y *= 2.0;
        --e;
    }
    while (y >= 2.0) {
        y /= 2.0;
        ++e;
    }
    double z = (y - 1.0) / (y + 1.0);
    double term = z;
    double sum = 0.0;
    for (int k = 0; k < 80; ++k) {
        sum += term / (2.0 * k + 1.0);
        term *= z * z;
    }
    return 2.0 * sum + e * ln2;
}

// e^x for 0 <= x < 1 by its Taylor series.
constexpr double exponential(double x) {
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < 30; ++n) {
        term *= x / n;
        sum += term;
    }
    return sum;
}

// Nearest integer of a non-negative value, halves rounded up.
constexpr int round_non_negative(double x) { return static_cast<int>(x + 0.5); }

} // namespace math

// Log-sine ROM: -log2(sin) of a quarter wave in 1/256 octave units,
// sampled at the middle of each of its 256 steps (2137 ... 0).
inline constexpr std::array<uint16_t, 256> log_sin_rom = [] {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        double s = math::sine((i + 0.5) * math::pi / 512.0);
        t[i] = static_cast<uint16_t>(
            math::round_non_negative(-math::natural_log(s) / math::ln2 * 256.0));
    }
    return t;
}();

// Exponent ROM: the fraction of 2^(i/256) above 1, in 1/1024 units (0 ... 1018).
inline constexpr std::array<uint16_t, 256> exponent_rom = [] {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<uint16_t>(
            math::round_non_negative((math::exponential(i / 256.0 * math::ln2) - 1.0) * 1024.0));
    return t;
}();

// Log attenuation at and beyond which the linear amplitude is 0.
inline constexpr uint32_t attenuation_silent = 3072;

// Linear amplitude (0 ... 4084) of a log attenuation a in 1/256 octave units:
// the exponent ROM gives the mantissa, the whole octaves a right shift.
constexpr int32_t linear_amplitude(uint32_t a) {
    if (a > 4095) a = 4095;
    return ((1024 + exponent_rom[255 - (a & 0xFF)]) * 2) >> (a >> 8);
}

inline constexpr std::array<int16_t, attenuation_silent + 1> amplitude_table = [] {
    std::array<int16_t, attenuation_silent + 1> t{};
    for (uint32_t a = 0; a <= attenuation_silent; ++a)
        t[a] = static_cast<int16_t>(linear_amplitude(a));
    return t;
}();

// One waveform entry per 10-bit phase: the log-sine attenuation in the low 12
// bits, and the sign bit set where the output is negated (so that entry >> 15
// is the mask that complements it). Where a waveform is exactly 0 the entry is
// the silent attenuation, never negated, so that no -1 comes out of the sign
// rule there.
inline constexpr uint16_t wave_negate = 0x8000;
inline constexpr uint16_t wave_attenuation_mask = 0x0FFF;

constexpr uint16_t wave_entry_bits(unsigned waveform, unsigned phase) {
    phase &= 0x3FF;
    bool negative_half = phase & 0x200;
    bool second_quarter = phase & 0x100;
    unsigned index = phase & 0xFF;
    unsigned mirrored = second_quarter ? 255 - index : index;
    switch (waveform & 3) {
    case 0: // sine
        return static_cast<uint16_t>(log_sin_rom[mirrored] | (negative_half ? wave_negate : 0));
    case 1: // half sine: the negative half is silent
        return negative_half ? static_cast<uint16_t>(attenuation_silent) : log_sin_rom[mirrored];
    case 2: // absolute sine
        return log_sin_rom[mirrored];
    default: // quarter sine: each rising quarter, then silence
        return second_quarter ? static_cast<uint16_t>(attenuation_silent) : log_sin_rom[index];
    }
}

inline constexpr std::array<std::array<int16_t, 1024>, 4> wave_table = [] {
    std::array<std::array<int16_t, 1024>, 4> t{};
    for (unsigned w = 0; w < 4; ++w)
        for (unsigned p = 0; p < 1024; ++p)
            t[w][p] = static_cast<int16_t>(wave_entry_bits(w, p));
    return t;
}();

// Operator output by waveform, phase and the low five bits f of its total
// attenuation in envelope units: each further 32 units (6 dB) halve the
// amplitude exactly, so the output at a total of 32k + f is the entry shifted
// right by k, the sign kept. One look-up then gives an operator's output.
// The table is 256 KiB, so it is built (at compile time) in one place only:
// output_table.cpp.
inline constexpr unsigned output_fractions = 32;

struct OutputTable {
    int16_t values[4][output_fractions][1024];

    constexpr OutputTable() : values{} {
        for (unsigned w = 0; w < 4; ++w)
            for (unsigned f = 0; f < output_fractions; ++f)
                for (unsigned p = 0; p < 1024; ++p) {
                    const uint16_t entry = static_cast<uint16_t>(wave_table[w][p]);
                    uint32_t a = (entry & wave_attenuation_mask) + 8 * f;
                    if (a > attenuation_silent) a = attenuation_silent;
                    const int32_t amplitude = amplitude_table[a];
                    values[w][f][p] =
                        static_cast<int16_t>((entry & wave_negate) ? ~amplitude : amplitude);
                }
    }
};

extern const OutputTable output_table;

// Doubled frequency multipliers (x0.5, x1 ... x10, 10, 12, 12, 15, 15).
inline constexpr std::array<uint8_t, 16> multiplier_x2 = {1,  2,  4,  6,  8,  10, 12, 14,
                                                          16, 18, 20, 20, 24, 24, 30, 30};

// Key-scale level attenuation by the top four F-number bits at block 8, in
// 0.75 dB units.
inline constexpr std::array<uint8_t, 16> key_scale_level_base = {0,  32, 40, 45, 48, 51, 53, 55,
                                                                 56, 58, 59, 60, 61, 62, 63, 64};

// Envelope step sizes. The envelope clock is in one of 2 x 14 x 4 states
// (toggle, shift, low counter bits); for each state a row gives the step
// (0 = none, 1 ... 3) due for every rate index 4R + L. Index 0 ... 3 (R = 0)
// never steps.
inline constexpr unsigned envelope_shift_count = 14;
inline constexpr unsigned envelope_row_count = 2 * envelope_shift_count * 4;

constexpr unsigned envelope_row(unsigned toggle, unsigned shift, unsigned low) {
    return (toggle * envelope_shift_count + shift) * 4 + low;
}

constexpr uint8_t envelope_step(unsigned toggle, unsigned shift, unsigned low, unsigned rate) {
    unsigned r = rate >> 2;
    unsigned l = rate & 3;
    if (r == 0) return 0;
    if (r <= 11) {
        // Slow rates take single steps on every other sample, spread by the
        // position of the lowest set bit of the envelope counter.
        unsigned sum = r + shift;
        bool due = sum == 12 || (sum == 13 && l >= 2) || (sum == 14 && (l & 1));
        return toggle && due ? 1 : 0;
    }
    // Fast rates step every sample, by 1, 2 or 3, with the extra steps of the
    // rate's low bits spread over four sample pairs.
    constexpr uint8_t extra[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};
    unsigned s = r - 12 + extra[l][low];
    if (s > 3) s = 3;
    if (s == 0) s = toggle ? 1 : 0;
    return static_cast<uint8_t>(s);
}

inline constexpr std::array<std::array<uint8_t, 64>, envelope_row_count> envelope_step_table = [] {
    std::array<std::array<uint8_t, 64>, envelope_row_count> t{};
    for (unsigned g = 0; g < 2; ++g)
        for (unsigned a = 0; a < envelope_shift_count; ++a)
            for (unsigned lo = 0; lo < 4; ++lo)
                for (unsigned rate = 0; rate < 64; ++rate)
                    t[envelope_row(g, a, lo)][rate] = envelope_step(g, a, lo, rate);
    return t;
}();

// For each row, the rates whose step in it is not 0, as bits 0-63.
inline constexpr std::array<uint64_t, envelope_row_count> envelope_stepping_rates = [] {
    std::array<uint64_t, envelope_row_count> t{};
    for (unsigned row = 0; row < envelope_row_count; ++row)
        for (unsigned rate = 0; rate < 64; ++rate)
            if (envelope_step_table[row][rate] != 0) t[row] |= uint64_t{1} << rate;
    return t;
}();

} // namespace ym3812
