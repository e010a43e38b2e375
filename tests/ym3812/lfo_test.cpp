// SPDX-License-Identifier: MIT
// The two LFOs: vibrato and tremolo positions over time, their depths, and
// how they reach an operator's frequency and level.
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "ym3812/operator.h"
#include "ym3812/phase.h"

namespace {

using namespace ym3812;
using namespace ym3812_test;

TEST(Tremolo, TriangleOf13440SamplesChangingOneSampleAfterEach64) {
    // Step k covers samples 64k + 1 to 64k + 64, so sample 0 stands before the first full run and
    // still reads 0.
    EXPECT_EQ(tremolo_value(0), 0u);
    EXPECT_EQ(tremolo_value(64), 0u);
    EXPECT_EQ(tremolo_value(65), 1u);
    unsigned peak = 0;
    for (uint64_t n = 0; n < 13440; ++n)
        peak = std::max(peak, tremolo_value(n));
    EXPECT_EQ(peak, 105u);
    EXPECT_EQ(tremolo_value(1 + 105 * 64), 105u);
    // The top lasts a single step of 64 samples. 105 steps up and 105 down make 210, and 210 * 64
    // = 13440.
    EXPECT_EQ(tremolo_value(1 + 106 * 64), 104u);
    for (uint64_t n = 1; n < 13440; n += 7)
        ASSERT_EQ(tremolo_value(n + 13440), tremolo_value(n)) << n;
    // Deep tremolo: the first non-zero attenuation at step 4, sample 257.
    EXPECT_EQ(tremolo_attenuation(tremolo_value(256), true), 0u);
    EXPECT_EQ(tremolo_attenuation(tremolo_value(257), true), 1u);
    // Deep tremolo divides the position by 4 and shallow by 16, both rounding down: 105 gives 26
    // and 6.
    EXPECT_EQ(tremolo_attenuation(105, true), 26u);
    EXPECT_EQ(tremolo_attenuation(105, false), 6u);
}

TEST(Tremolo, NextChangeBoundsEveryBlock) {
    for (uint64_t n = 0; n < 2000; ++n) {
        const uint64_t next = next_tremolo_change(n);
        // The bound must lie ahead of n, or a block cut there would be empty and time would stand
        // still. It may come early, since only a constant value up to it is required.
        ASSERT_GT(next, n);
        for (uint64_t m = n; m < next; ++m)
            ASSERT_EQ(tremolo_value(m), tremolo_value(n)) << n << " " << m;
    }
}

// Over a whole period and both depths: the attenuation holds up to the
// change found, and moves there unless the search reached its end.
TEST(Tremolo, NextAttenuationChangeIsTheFirstThatMoves) {
    for (const bool deep : {true, false})
        for (uint64_t n = 0; n < 13440 + 64; n += 7) {
            const uint64_t end = n + 1100;
            const uint64_t next = next_tremolo_attenuation_change(n, deep, end);
            const unsigned now = tremolo_attenuation(tremolo_value(n), deep);
            ASSERT_GT(next, n);
            for (uint64_t m = n; m < next; ++m)
                ASSERT_EQ(tremolo_attenuation(tremolo_value(m), deep), now) << n << " " << m;
            if (next < end) {
                ASSERT_NE(tremolo_attenuation(tremolo_value(next), deep), now) << n;
            }
        }
}

TEST(Vibrato, PositionsAndOffsets) {
    EXPECT_EQ(vibrato_position(1023), 0u);
    EXPECT_EQ(vibrato_position(1024), 1u);
    EXPECT_EQ(vibrato_position(8191), 7u);
    EXPECT_EQ(vibrato_position(8192), 0u);
    // F = 0x3FF: F[9:7] = 7.
    const int deep[8] = {0, 3, 7, 3, 0, -3, -7, -3};
    // The full swing is F[9:7] when deep and half of it when shallow; odd positions halve it
    // again. The negative side negates the rounded amount, so 7 gives -3 and not -4.
    const int shallow[8] = {0, 1, 3, 1, 0, -1, -3, -1};
    for (unsigned v = 0; v < 8; ++v) {
        EXPECT_EQ(vibrato_offset(v, 0x3FF, true), deep[v]) << v;
        EXPECT_EQ(vibrato_offset(v, 0x3FF, false), shallow[v]) << v;
    }
    EXPECT_EQ(vibrato_offset(2, 0x07F, true), 0); // F[9:7] = 0: no vibrato
}

TEST(Vibrato, ReachesOnlyOperatorsWithTheBitAndNeverWraps) {
    Chip chip = reset_chip();
    write_all(chip, {{0xBD, 0x40},
                     {0x20, 0x41},
                     {0x23, 0x01},
                     {0xA0, 0xFF},
                     {0xB0, 0x1F}}); // F = 0x3FF, block 7
    // Each operator keeps one increment per vibrato position, ready without a key-on: 0xB0 = 0x1F
    // leaves the key bit clear.
    const Operator &vib = chip.slot[0];
    const Operator &plain = chip.slot[3];
    EXPECT_EQ(vib.increment[0], phase_increment(0x3FF, 7, 1));
    // Cut to 10 bits, 1030 would become 6 and the pitch would collapse.
    EXPECT_EQ(vib.increment[2], phase_increment(0x3FF + 7, 7, 1)); // 1030: beyond 10 bits
    EXPECT_EQ(vib.increment[6], phase_increment(0x3FF - 7, 7, 1));
    for (unsigned v = 0; v < 8; ++v)
        EXPECT_EQ(plain.increment[v], plain.increment[0]);
}

} // namespace
