// SPDX-License-Identifier: MIT
// The output stage: clipping and the DAC's floating-point conversion.
#include <gtest/gtest.h>

#include "ym3812/output.h"

namespace {

using namespace ym3812;

struct DacCase {
    int32_t sum;
    unsigned exponent;
    int16_t truncated;
};

TEST(Dac, ExponentAndTruncation) {
    const DacCase cases[] = {
        {0, 1, 0},         {-1, 1, -1},         {511, 1, 511},     {512, 2, 512},
        {513, 2, 512},     {-513, 2, -514},     {1023, 2, 1022},   {4084, 4, 4080},
        {-4085, 4, -4088}, {16383, 6, 16352},   {16384, 7, 16384}, {32767, 7, 32704},
        {40000, 7, 32704}, {-40000, 7, -32768}, {-512, 1, -512},   {-1024, 2, -1024}};
    for (const DacCase &c : cases) {
        const int16_t s = clip_mix(c.sum);
        EXPECT_EQ(dac_exponent(s), c.exponent) << c.sum;
        EXPECT_EQ(dac_truncate(s), c.truncated) << c.sum;
    }
}

TEST(Dac, AnalogValueAddsTheHalfStep) {
    // (M + 1/2) * 2^(E-1), rounded: whole below 512, then plus 2^(E-2).
    const std::pair<int32_t, int16_t> cases[] = {{0, 0},           {-1, -1},       {511, 511},
                                                 {512, 513},       {-513, -513},   {4084, 4084},
                                                 {-4085, -4084},   {16384, 16416}, {32767, 32736},
                                                 {-32768, -32736}, {99999, 32736}};
    for (auto [sum, analog] : cases)
        EXPECT_EQ(dac_output(clip_mix(sum)), analog) << sum;
}

TEST(Dac, AnalogValueIsTheTruncatedValuePlusHalfAStepForEverySample) {
    for (int32_t s = -32768; s < 32768; ++s) {
        const int16_t sample = static_cast<int16_t>(s);
        const unsigned e = dac_exponent(sample);
        const int32_t half_step = e >= 2 ? 1 << (e - 2) : 0;
        ASSERT_EQ(dac_output(sample), dac_truncate(sample) + half_step) << s;
    }
}

TEST(Dac, AnalogValueIsSymmetric) {
    // The half step undoes the one's complement: S and -S-1 map to opposite values.
    for (int32_t s = 512; s < 32768; s += 37)
        EXPECT_EQ(dac_output(clip_mix(-s - 1)), -dac_output(clip_mix(s))) << s;
}

TEST(Mix, ClipsToSixteenBits) {
    EXPECT_EQ(clip_mix(36756), 32767);
    EXPECT_EQ(clip_mix(-36756), -32768);
    EXPECT_EQ(clip_mix(-32768), -32768);
    EXPECT_EQ(clip_mix(12345), 12345);
}

} // namespace
