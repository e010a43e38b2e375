// The renderer as a whole: blocks against the slot pipeline on random
// register streams and on the workload log, a digest of the workload,
// copies, and writes that select nothing.
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "register_log.h"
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

uint8_t random_register(Random &r) {
    static const uint8_t operator_groups[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
    static const uint8_t offsets[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                      0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
    switch (r.below(10)) {
    case 0: case 1: case 2: case 3: return static_cast<uint8_t>(operator_groups[r.below(5)] + offsets[r.below(18)]);
    case 4: return static_cast<uint8_t>(0xA0 + r.below(9));
    case 5: case 6: return static_cast<uint8_t>(0xB0 + r.below(9));
    case 7: return static_cast<uint8_t>(0xC0 + r.below(9));
    case 8: return 0xBD;
    default: {
        static const uint8_t others[] = {0x01, 0x08, 0x02, 0x03, 0x04};
        return others[r.below(5)];
    }
    }
}

uint8_t random_value(Random &r, uint8_t reg) {
    const uint8_t v = static_cast<uint8_t>(r.next());
    if ((reg & 0xE0) == 0x60 && r.below(3) == 0) return static_cast<uint8_t>(v | 0xC0); // fast attacks
    if (reg == 0x08 && r.below(4) != 0) return static_cast<uint8_t>(v & 0x7F);          // composite sine now and then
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

TEST(Renderer, CopiesRenderAlikeAndCompareByValue) {
    Chip chip = reset_chip();
    write_all(chip, {{0x20, 0x21}, {0x23, 0x21}, {0x43, 0x00}, {0x60, 0xF4}, {0x63, 0xF4}, {0xC0, 0x0E},
                     {0xA0, 0x44}, {0xB0, 0x32}});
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
    for (int reg : {0x00, 0x05, 0x06, 0x07, 0x09, 0x0F, 0x10, 0x1F, 0x26, 0x27, 0x2E, 0x36, 0x3F, 0x46, 0x5F, 0x76,
                    0x9F, 0xBC, 0xAC, 0xAD, 0xCC, 0xCD, 0xD0, 0xDF, 0xF6, 0xFF})
        chip_write(chip, static_cast<uint8_t>(reg), 0xFF);
    EXPECT_TRUE(chip == before);
}

TEST(Registers, ChannelNibblesNineToFAliasTheFirstChannels) {
    const std::pair<uint8_t, int> aliases[] = {{0x9, 0}, {0xA, 1}, {0xB, 2}, {0xE, 0}, {0xF, 1}};
    for (auto [nibble, channel] : aliases) {
        Chip chip = reset_chip();
        chip_write(chip, static_cast<uint8_t>(0xA0 | nibble), 0x5A);
        chip_write(chip, static_cast<uint8_t>(0xB0 | nibble), 0x2B);
        chip_write(chip, static_cast<uint8_t>(0xC0 | nibble), 0x07);
        EXPECT_EQ(chip.channel[channel].reg_a0, 0x5A) << int(nibble);
        EXPECT_EQ(chip.channel[channel].reg_b0, 0x2B) << int(nibble);
        EXPECT_EQ(chip.channel[channel].reg_c0, 0x07) << int(nibble);
    }
}

TEST(Registers, OperatorOffsetsReachTheirSlots) {
    Chip chip = reset_chip();
    const uint8_t offsets[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                               0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
    for (int s = 0; s < slot_count; ++s) chip_write(chip, static_cast<uint8_t>(0x40 + offsets[s]), static_cast<uint8_t>(s));
    for (int s = 0; s < slot_count; ++s) EXPECT_EQ(chip.slot[s].reg_40, s);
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
        if (!ym3812_log::read_register_log(YM3812_WORKLOAD_LOG, log)) GTEST_SKIP() << "no workload log";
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
    EXPECT_EQ(digest(out), 0xf9db4adaa1e4fffeull);
}

} // namespace
