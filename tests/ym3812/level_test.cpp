// SPDX-License-Identifier: MIT
// Frequency and level scaling: phase increments with the multiplier table,
// key-scale level with its bit order, and where each channel reaches the mix.
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "ym3812/operator.h"
#include "ym3812/phase.h"

namespace {

using namespace ym3812;
using namespace ym3812_test;

TEST(PhaseIncrement, MultipliersAndFloors) {
    EXPECT_EQ(phase_increment(0x200, 4, 1), 4096u); // 8 phase steps a sample
    EXPECT_EQ(phase_increment(580, 4, 1), 4640u);
    EXPECT_NEAR(4640 * sample_rate_hz / (1 << 19), 439.99, 0.01);
    // x0.5 and block 0 both floor.
    EXPECT_EQ(phase_increment(583, 0, 0), 145u); // 145.75
    EXPECT_EQ(phase_increment(583, 0, 1), 291u); // 291.5
    EXPECT_EQ(phase_increment(583, 1, 0), 291u);
    const unsigned doubled[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
    for (unsigned m = 0; m < 16; ++m)
        EXPECT_EQ(phase_increment(0x100, 5, m), (0x100u << 4) * doubled[m] / 2) << m;
}

TEST(KeyScaleLevel, BitOrderAndRange) {
    // F = 0x244, block 4: base 58 - 32 = 26 units of 0.75 dB.
    EXPECT_EQ(key_scale_level_attenuation(0x244, 4, 0), 0u);
    EXPECT_EQ(key_scale_level_attenuation(0x244, 4, 1), 52u);  // b6: 3 dB/oct
    EXPECT_EQ(key_scale_level_attenuation(0x244, 4, 2), 26u);  // b7: 1.5 dB/oct
    EXPECT_EQ(key_scale_level_attenuation(0x244, 4, 3), 104u); // both: 6 dB/oct
    EXPECT_EQ(key_scale_level_attenuation(0x3C0, 7, 2), 56u);  // the largest base
    EXPECT_EQ(key_scale_level_attenuation(0x3FF, 0, 3), 0u);   // below 0 counts 0
}

TEST(KeyScaleLevel, LowersTheRenderedPeak) {
    auto peak_with = [](uint8_t reg_4b) {
        Chip chip = reset_chip();
        write_all(chip, {{0x28, 0x01},
                         {0x48, 0x3F},
                         {0x68, 0x00},
                         {0x88, 0x00},
                         {0x2B, 0x21},
                         {0x4B, reg_4b},
                         {0x6B, 0xF0},
                         {0x8B, 0x00},
                         {0xA3, 0x44},
                         {0xB3, 0x32}});
        return peak(render_mix(chip, 2000), 100);
    };
    // total 0 / 26 / 52 / 104 units: 4084, then down the curve.
    EXPECT_EQ(peak_with(0x00), 4085);
    EXPECT_GT(peak_with(0x80), peak_with(0x40));
    EXPECT_GT(peak_with(0x40), peak_with(0xC0));
    EXPECT_EQ(peak_with(0xC0), waveform_output(0, 256, 104) + 1);
}

TEST(Mix, CarriersOfChannelsSixToEightComeOneSampleLate) {
    auto voice_on = [](int channel) {
        const uint8_t mod =
            static_cast<uint8_t>(6 * (channel / 3) + channel % 3 + 2 * (channel / 3));
        const uint8_t car = static_cast<uint8_t>(mod + 3);
        Chip chip = reset_chip();
        write_all(chip, {{static_cast<uint8_t>(0x20 + mod), 0x01},
                         {static_cast<uint8_t>(0x40 + mod), 0x3F},
                         {static_cast<uint8_t>(0x20 + car), 0x21},
                         {static_cast<uint8_t>(0x40 + car), 0x00},
                         {static_cast<uint8_t>(0x60 + car), 0xF0},
                         {static_cast<uint8_t>(0xA0 + channel), 0x00},
                         {static_cast<uint8_t>(0xB0 + channel), 0x32}});
        return render_mix(chip, 300);
    };
    const auto early = voice_on(3);
    for (int late_channel : {6, 7, 8}) {
        const auto late = voice_on(late_channel);
        EXPECT_EQ(late[0], 0);
        EXPECT_TRUE(std::equal(early.begin(), early.end() - 1, late.begin() + 1)) << late_channel;
    }
    for (int channel : {0, 1, 2, 4, 5})
        EXPECT_EQ(voice_on(channel), early) << channel;
}

} // namespace
