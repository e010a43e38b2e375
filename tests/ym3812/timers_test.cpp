// SPDX-License-Identifier: MIT
// The two timers and the status byte, on their own and through the chip.
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "ym3812/timers.h"

namespace {

using namespace ym3812;
using namespace ym3812_test;

// Samples at which a timer's flag comes up, clearing it after each.
std::vector<uint64_t> overflow_samples(uint8_t preset_reg, uint8_t preset, uint8_t control,
                                       uint8_t flag, uint64_t samples) {
    Timers t;
    timers_reset(t);
    timers_write(t, preset_reg, preset);
    timers_write(t, 0x04, control);
    std::vector<uint64_t> at;
    for (uint64_t n = 1; n <= samples; ++n) {
        timers_advance_to(t, n);
        if (timers_status(t) & flag) {
            at.push_back(n);
            timers_write(t, 0x04, 0x80);
        }
    }
    return at;
}

std::vector<uint64_t> intervals(const std::vector<uint64_t> &at) {
    std::vector<uint64_t> d;
    for (size_t i = 1; i < at.size(); ++i)
        d.push_back(at[i] - at[i - 1]);
    return d;
}

TEST(Timers, Periods) {
    struct Case {
        uint8_t reg, preset, control, flag;
        uint64_t period;
    };
    const Case cases[] = {{0x02, 0xFF, 0x01, 0x40, 4},  {0x02, 0x00, 0x01, 0x40, 1024},
                          {0x03, 0xFF, 0x02, 0x20, 16}, {0x03, 0x00, 0x02, 0x20, 4096},
                          {0x02, 0xF0, 0x01, 0x40, 64}, {0x03, 0xFE, 0x02, 0x20, 32}};
    for (const Case &c : cases) {
        const auto at = overflow_samples(c.reg, c.preset, c.control, c.flag, 20 * c.period);
        ASSERT_GE(at.size(), 10u) << int(c.reg) << " " << int(c.preset);
        EXPECT_LE(at[0], c.period);
        EXPECT_EQ(intervals(at), std::vector<uint64_t>(at.size() - 1, c.period))
            << int(c.reg) << " " << int(c.preset);
    }
}

TEST(Timers, LongRunsCountInOneStep) {
    // Advancing over many periods at once ends where single samples end.
    Timers stepped, jumped;
    for (Timers *t : {&stepped, &jumped}) {
        timers_reset(*t);
        timers_write(*t, 0x02, 0x37);
        timers_write(*t, 0x03, 0xC1);
        timers_write(*t, 0x04, 0x03);
    }
    for (uint64_t n = 1; n <= 100003; ++n)
        timers_advance_to(stepped, n);
    timers_advance_to(jumped, 100003);
    EXPECT_EQ(stepped, jumped);
}

TEST(Timers, MaskHoldsTheFlagAtZeroAndForgetsOverflows) {
    Timers t;
    timers_reset(t);
    timers_write(t, 0x02, 0xFF);
    timers_write(t, 0x04, 0x01);
    timers_advance_to(t, 8);
    EXPECT_EQ(timers_status(t), 0xC6);
    timers_write(t, 0x04, 0x41); // mask timer 1: its flag drops at once
    EXPECT_EQ(timers_status(t), 0x06);
    timers_advance_to(t, 100);
    timers_write(t, 0x04, 0x01); // unmasked: the overflows while masked are gone
    EXPECT_EQ(timers_status(t), 0x06);
    timers_advance_to(t, 104);
    EXPECT_EQ(timers_status(t), 0xC6);
}

TEST(Timers, IrqResetClearsFlagsAndKeepsTheRest) {
    Timers t;
    timers_reset(t);
    timers_write(t, 0x02, 0xFF);
    timers_write(t, 0x03, 0xFF);
    timers_write(t, 0x04, 0x03);
    timers_advance_to(t, 16);
    EXPECT_EQ(timers_status(t), 0xE6);
    timers_write(t, 0x04, 0x80);
    EXPECT_EQ(timers_status(t), 0x06);
    timers_advance_to(t, 20); // both still run
    EXPECT_EQ(timers_status(t), 0xC6);
    timers_advance_to(t, 32);
    EXPECT_EQ(timers_status(t), 0xE6);
    // A write without IRQ reset and with the masks clear keeps the flags.
    timers_write(t, 0x04, 0x03);
    EXPECT_EQ(timers_status(t), 0xE6);
    // Stopping keeps the flag too.
    timers_write(t, 0x04, 0x00);
    EXPECT_EQ(timers_status(t), 0xE6);
}

TEST(Timers, DetectionSequenceThroughTheChip) {
    Chip chip = reset_chip();
    chip_write(chip, 0x04, 0x60);
    chip_write(chip, 0x04, 0x80);
    EXPECT_EQ(chip_status(chip), 0x06);
    EXPECT_EQ(chip_status(chip) & 0xE0, 0x00);
    chip_write(chip, 0x02, 0xFF);
    chip_write(chip, 0x04, 0x21);
    render(chip, 10);
    EXPECT_EQ(chip_status(chip), 0xC6);
    chip_write(chip, 0x04, 0x60);
    chip_write(chip, 0x04, 0x80);
    EXPECT_EQ(chip_status(chip), 0x06);
}

TEST(Timers, ChipStatusFollowsRenderedTime) {
    Chip chip = reset_chip();
    chip_write(chip, 0x03, 0x00);
    chip_write(chip, 0x04, 0x02);
    render(chip, 4000);
    EXPECT_EQ(chip_status(chip), 0x06);
    render(chip, 200);
    EXPECT_EQ(chip_status(chip), 0xA6);
}

} // namespace

namespace {

// Samples after which channel 3's carrier is attacking, with composite sine
// mode as given and timer 1 running at 1024 samples a period.
std::vector<uint64_t> composite_sine_key_ons(bool composite) {
    Chip chip = reset_chip();
    write_all(chip,
              {{0x2B, 0x01}, {0x4B, 0x00}, {0x6B, 0xFF}, {0x8B, 0x0F}, {0xA3, 0x44}, {0xB3, 0x12}});
    if (composite) chip_write(chip, 0x08, 0x80);
    chip_write(chip, 0x02, 0x00);
    chip_write(chip, 0x04, 0x01);
    std::vector<uint64_t> at;
    for (uint64_t n = 1; n <= 4200; ++n) {
        render_mix(chip, 1);
        if (chip.slot[9].state == EnvelopeState::attack) at.push_back(n);
    }
    return at;
}

TEST(CompositeSineMode, KeysEveryOperatorAtStartAndOnEachTimerOverflow) {
    const auto at = composite_sine_key_ons(true);
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ(at[0], 1u); // the start of timer 1
    EXPECT_EQ(intervals({at.begin() + 1, at.end()}), std::vector<uint64_t>(3, 1024));
    EXPECT_TRUE(composite_sine_key_ons(false).empty());
}

} // namespace
