// SPDX-License-Identifier: MIT
// The renderer as a whole: blocks against the slot pipeline on random
// register streams and on the workload log, a digest of the workload,
// copies, and writes that select nothing.
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "register_log.h"
#include "ym3812/phase.h"
#include "ym3812/registers.h"
#include "ym3812/slot_pipeline.h"

namespace {

using namespace ym3812;
using namespace ym3812_test;

// A small deterministic generator for the random streams.
struct Random {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

// A channel's nibble, now and then one of the aliases 9-F.
unsigned channel_nibble(Random &r) { return r.below(8) == 0 ? 9 + r.below(7) : r.below(9); }

uint8_t random_register(Random &r) {
    static const uint8_t operator_groups[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
    static const uint8_t offsets[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                      0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
    switch (r.below(10)) {
    case 0:
    case 1:
    case 2:
    case 3:
        return static_cast<uint8_t>(operator_groups[r.below(5)] + offsets[r.below(18)]);
    case 4:
        return static_cast<uint8_t>(0xA0 + channel_nibble(r));
    case 5:
    case 6:
        return static_cast<uint8_t>(0xB0 + channel_nibble(r));
    case 7:
        return static_cast<uint8_t>(0xC0 + channel_nibble(r));
    case 8:
        return 0xBD;
    default: {
        static const uint8_t others[] = {0x01, 0x08, 0x02, 0x03, 0x04};
        return others[r.below(5)];
    }
    }
}

uint8_t random_value(Random &r, uint8_t reg) {
    const uint8_t v = static_cast<uint8_t>(r.next());
    if ((reg & 0xE0) == 0x60 && r.below(3) == 0)
        return static_cast<uint8_t>(v | 0xC0); // fast attacks
    if (reg == 0x08 && r.below(4) != 0)
        return static_cast<uint8_t>(v & 0x7F); // composite sine now and then
    return v;
}

TEST(Renderer, BlocksMatchTheSlotPipelineOnRandomStreams) {
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        Random r{seed};
        Chip blocks = reset_chip();
        Chip by_slot = reset_chip();
        // Most channels start sounding, so that the stream changes running voices.
        for (int i = 0; i < 120; ++i) {
            const uint8_t reg = random_register(r);
            const uint8_t value = random_value(r, reg);
            chip_write(blocks, reg, value);
            chip_write(by_slot, reg, value);
        }
        for (int step = 0; step < 150; ++step) {
            const size_t length = r.below(4) == 0 ? r.below(4) + 1 : r.below(700);
            std::vector<int16_t> a(length), b(length);
            chip_render_mix(blocks, a.data(), length);
            chip_render_mix_by_slot(by_slot, b.data(), length);
            ASSERT_EQ(a, b) << "seed " << seed << " step " << step;
            ASSERT_TRUE(blocks == by_slot) << "seed " << seed << " step " << step;
            for (uint32_t k = r.below(4); k > 0; --k) {
                const uint8_t reg = random_register(r);
                const uint8_t value = random_value(r, reg);
                chip_write(blocks, reg, value);
                chip_write(by_slot, reg, value);
            }
        }
    }
}

// Blocks run long where nothing follows an LFO; a silent operator with
// vibrato still moves its phase at each vibrato step.
TEST(Renderer, SilentOperatorsFollowVibratoAcrossLongBlocks) {
    Chip blocks = reset_chip();
    write_all(blocks, {{0x20, 0x41}, {0xA0, 0xFF}, {0xB0, 0x1F}, {0xBD, 0x40}});
    Chip by_slot = blocks;
    std::vector<int16_t> a(700), b(700);
    for (int k = 0; k < 8; ++k) { // 700 samples at a time, across the steps at multiples of 1024
        chip_render_mix(blocks, a.data(), a.size());
        chip_render_mix_by_slot(by_slot, b.data(), b.size());
        ASSERT_EQ(a, b) << k;
        ASSERT_TRUE(blocks == by_slot) << k;
    }
}

// A muted modulator whose phase stands still (F-number 0) keeps stepping
// its feedback history; at the index of a half wave's start the history
// moves, and at 0x200 it cycles every three samples.
TEST(Renderer, StandingMutedModulatorsKeepTheirFeedbackHistory) {
    struct Case {
        unsigned index;
        int16_t newest, previous;
    };
    const Case cases[] = {{0, 0, 0},       {0, -1, 0},      {0, 2000, -1},  {0x200, 0, 0},
                          {0x200, -1, -1}, {0x200, 300, 0}, {0x155, -1, -1}};
    for (const Case &c : cases) {
        Chip blocks = reset_chip();
        write_all(blocks, {{0xC0, 0x06}, {0xC1, 0x0E}});
        for (int ch = 0; ch < 2; ++ch) {
            blocks.slot[modulator_slot(ch)].phase = c.index << phase_index_shift;
            blocks.channel[ch].feedback[0] = c.newest;
            blocks.channel[ch].feedback[1] = c.previous;
        }
        Chip by_slot = blocks;
        for (size_t length : {1, 19, 20, 1000, 31, 1024, 7}) {
            std::vector<int16_t> a(length), b(length);
            chip_render_mix(blocks, a.data(), length);
            chip_render_mix_by_slot(by_slot, b.data(), length);
            ASSERT_TRUE(blocks == by_slot) << "index " << c.index << " length " << length;
        }
    }
}

TEST(Renderer, CopiesRenderAlikeAndCompareByValue) {
    Chip chip = reset_chip();
    write_all(chip, {{0x20, 0x21},
                     {0x23, 0x21},
                     {0x43, 0x00},
                     {0x60, 0xF4},
                     {0x63, 0xF4},
                     {0xC0, 0x0E},
                     {0xA0, 0x44},
                     {0xB0, 0x32}});
    render(chip, 777);
    Chip copy = chip;
    EXPECT_TRUE(copy == chip);
    EXPECT_EQ(render(copy, 3000), render(chip, 3000));
    EXPECT_TRUE(copy == chip);
    chip_write(copy, 0x43, 0x01);
    EXPECT_FALSE(copy == chip);
}

TEST(Registers, AddressesThatSelectNothing) {
    Chip chip = reset_chip();
    write_all(chip, {{0x20, 0x21}, {0x23, 0x21}, {0xA0, 0x44}, {0xB0, 0x32}, {0xBD, 0xC0}});
    const Chip before = chip;
    for (int reg : {0x00, 0x05, 0x06, 0x07, 0x09, 0x0F, 0x10, 0x1F, 0x26, 0x27, 0x2E, 0x36, 0x3F,
                    0x46, 0x5F, 0x76, 0x9F, 0xBC, 0xAC, 0xAD, 0xCC, 0xCD, 0xD0, 0xDF, 0xF6, 0xFF})
        chip_write(chip, static_cast<uint8_t>(reg), 0xFF);
    EXPECT_TRUE(chip == before);
}

// A0-A8 and B0-B8 reach the carrier at once, and the modulator at once on
// channels 3-8 but one sample later on channels 0-2. The nibbles 9-B alias
// channels 0-2 one sample later for both slots; E-F act as 0-1.
TEST(Registers, ChannelWritesReachTheSlotsOnTime) {
    struct Case {
        uint8_t reg;
        int channel;
        bool modulator_at_once;
        bool carrier_at_once;
    };
    const Case cases[] = {{0xB0, 0, false, true}, {0xB2, 2, false, true},  {0xB3, 3, true, true},
                          {0xB8, 8, true, true},  {0xB9, 0, false, false}, {0xBB, 2, false, false},
                          {0xBE, 0, false, true}, {0xBF, 1, false, true},  {0xA1, 1, false, true},
                          {0xA5, 5, true, true},  {0xAA, 1, false, false}, {0xAF, 1, false, true}};
    for (const Case &c : cases) {
        Chip chip = reset_chip();
        const uint8_t value = 0x2B;
        chip_write(chip, c.reg, value);
        auto taken = [&](int slot) {
            return ((c.reg & 0xF0) == 0xA0 ? chip.slot[slot].reg_a0 : chip.slot[slot].reg_b0) ==
                   value;
        };
        EXPECT_EQ(taken(modulator_slot(c.channel)), c.modulator_at_once) << std::hex << int(c.reg);
        EXPECT_EQ(taken(carrier_slot(c.channel)), c.carrier_at_once) << std::hex << int(c.reg);
        render(chip, 1);
        EXPECT_TRUE(taken(modulator_slot(c.channel)) && taken(carrier_slot(c.channel)))
            << std::hex << int(c.reg);
    }
}

// Feedback and connection act at once on channels 3-8, one sample later on
// channels 0-2 and through their aliases.
TEST(Registers, FeedbackAndConnectionActOnTime) {
    const std::pair<uint8_t, int> cases[] = {{0xC0, 0}, {0xC2, 2}, {0xC3, 3}, {0xC8, 8},
                                             {0xC9, 0}, {0xCB, 2}, {0xCE, 0}, {0xCF, 1}};
    for (auto [reg, channel] : cases) {
        Chip chip = reset_chip();
        chip_write(chip, reg, 0x0F);
        EXPECT_EQ(chip.channel[channel].reg_c0, channel >= 3 ? 0x0F : 0x00) << std::hex << int(reg);
        render(chip, 1);
        EXPECT_EQ(chip.channel[channel].reg_c0, 0x0F) << std::hex << int(reg);
    }
}

// Operator registers reach their slots one sample after the write.
TEST(Registers, OperatorOffsetsReachTheirSlotsAfterASample) {
    Chip chip = reset_chip();
    const uint8_t offsets[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                               0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
    for (int s = 0; s < slot_count; ++s)
        chip_write(chip, static_cast<uint8_t>(0x40 + offsets[s]), static_cast<uint8_t>(s + 1));
    for (int s = 0; s < slot_count; ++s)
        EXPECT_EQ(chip.slot[s].reg_40, 0);
    render(chip, 1);
    for (int s = 0; s < slot_count; ++s)
        EXPECT_EQ(chip.slot[s].reg_40, s + 1);
}

// FNV-1a over the samples.
uint64_t digest(const std::vector<int16_t> &v) {
    uint64_t h = 1469598103934665603ull;
    for (int16_t s : v) {
        for (int k = 0; k < 2; ++k) {
            h ^= (static_cast<uint16_t>(s) >> (8 * k)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

class Workload : public testing::Test {
  protected:
    static constexpr uint64_t samples = 1u << 20;
    ym3812_log::RegisterLog log;
    void SetUp() override {
        ASSERT_TRUE(ym3812_log::read_register_log(YM3812_WORKLOAD_LOG, log)) << YM3812_WORKLOAD_LOG;
    }
};

TEST_F(Workload, BlocksMatchTheSlotPipeline) {
    std::vector<int16_t> a(samples), b(samples);
    Chip blocks = reset_chip();
    Chip by_slot = reset_chip();
    ym3812_log::play_register_log(log, blocks, a.data(), samples, chip_render_mix);
    ym3812_log::play_register_log(log, by_slot, b.data(), samples, chip_render_mix_by_slot);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(blocks == by_slot);
}

TEST_F(Workload, DigestOfTheFirstMillionSamples) {
    std::vector<int16_t> out(samples);
    Chip chip = reset_chip();
    ym3812_log::play_register_log(log, chip, out.data(), samples, chip_render);
    EXPECT_EQ(digest(out), 0xcf0fa9a3bf3c9f3full);
}

} // namespace
