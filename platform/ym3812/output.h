// SPDX-License-Identifier: MIT
// Output stage: the sum is clipped to 16 bits, then the YM3014B DAC turns it
// into a 3-bit exponent and a 10-bit mantissa.
#pragma once

#include <bit>
#include <cstdint>

namespace ym3812 {

constexpr int16_t clip_mix(int32_t sum) {
    return static_cast<int16_t>(sum < -32768 ? -32768 : (sum > 32767 ? 32767 : sum));
}

// The DAC exponent 1-7: the smallest with -512 * 2^(e-1) <= s < 512 * 2^(e-1).
// The one's complement magnitude has at most 15 bits; nine fit the mantissa.
constexpr unsigned dac_exponent(int16_t s) {
    const unsigned magnitude = static_cast<unsigned>(s < 0 ? ~s : s);
    const unsigned width = static_cast<unsigned>(std::bit_width(magnitude));
    return width > 9 ? width - 8 : 1;
}

// The sample as the DAC holds it: 10 significant bits, truncated toward minus infinity.
constexpr int16_t dac_truncate(int16_t s) {
    unsigned shift = dac_exponent(s) - 1;
    return static_cast<int16_t>((s >> shift) * (1 << shift));
}

// The DAC's analog value in 16-bit units, (M + 1/2) * 2^(E-1), rounded: the
// truncated value plus half a step wherever that half step is whole. Written
// without branches or bit counts, so that a block of samples converts in a
// few vector operations: the bits below the mantissa are those of the
// magnitude above its 9 low bits, smeared down.
constexpr int16_t dac_output(int16_t s) {
    const uint16_t magnitude = static_cast<uint16_t>(s ^ (s >> 15));
    uint16_t below = static_cast<uint16_t>(magnitude >> 9); // 0 ... 63
    below = static_cast<uint16_t>(below | below >> 1);
    below = static_cast<uint16_t>(below | below >> 2);
    below = static_cast<uint16_t>(below | below >> 4);
    return static_cast<int16_t>((s & ~below) + ((below + 1) >> 1));
}

} // namespace ym3812
