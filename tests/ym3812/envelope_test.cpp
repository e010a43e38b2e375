// SPDX-License-Identifier: MIT
// The envelope generator: how long attacks and decays take at each rate,
// the step pattern of fast rates, and the state rules (sustain level,
// sustaining bit, held attacks, muting).
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "ym3812/envelope.h"
#include "ym3812/tables.h"

namespace {

using namespace ym3812;
using namespace ym3812_test;

constexpr int carrier3 = 9; // the slot of channel 3's carrier

// Key-scale value `l` (0-3) from block and F-number bit 9, so that with
// key-scale rate set, register rate R gives the rate index 4R + l.
void key_on_channel3(Chip &chip, unsigned l) {
    chip_write(chip, 0xA3, 0x00);
    chip_write(chip, 0xB3, static_cast<uint8_t>(0x20 | ((l / 2) << 2) | ((l & 1) ? 0x02 : 0x00)));
}

// Samples from the key-on write until the carrier's level first reads 0.
long attack_samples(unsigned rate_index) {
    Chip chip = reset_chip();
    write_all(chip, {{0x2B, 0x11},
                     {0x4B, 0x00},
                     {0x6B, static_cast<uint8_t>((rate_index / 4) << 4)},
                     {0x8B, 0x00}});
    key_on_channel3(chip, rate_index % 4);
    int16_t out;
    for (long k = 1; k < 200000; ++k) {
        chip_render_mix(chip, &out, 1);
        if (chip.slot[carrier3].level == 0) return k;
    }
    return -1;
}

// Samples from the start of the decay at level 0 (instant attack) until the
// level first reaches 504: a decay to the lowest sustain level, then a
// sustain that falls at the same rate.
long decay_samples(unsigned rate_index) {
    const uint8_t r = static_cast<uint8_t>(rate_index / 4);
    Chip chip = reset_chip();
    write_all(chip, {{0x2B, 0x11},
                     {0x4B, 0x00},
                     {0x6B, static_cast<uint8_t>(0xF0 | r)},
                     {0x8B, static_cast<uint8_t>(0xF0 | r)}});
    key_on_channel3(chip, rate_index % 4);
    int16_t out;
    long start = -1;
    for (long k = 1; k < 3000000; ++k) {
        chip_render_mix(chip, &out, 1);
        if (start < 0 && chip.slot[carrier3].state == EnvelopeState::decay) start = k;
        if (chip.slot[carrier3].level >= 504) return k - start;
    }
    return -1;
}

TEST(EnvelopeTiming, AttackFromKeyOnToFullLevel) {
    const std::pair<unsigned, long> table[] = {
        {4, 141316}, {5, 112644}, {6, 94212}, {7, 79876}, {8, 70660}, {12, 35332}, {16, 17668},
        {20, 8836},  {24, 4420},  {28, 2212}, {32, 1108}, {36, 556},  {40, 280},   {44, 142},
        {45, 114},   {46, 96},    {47, 82},   {48, 70},   {49, 56},   {50, 47},    {51, 40},
        {52, 36},    {53, 29},    {54, 25},   {55, 22},   {56, 20},   {57, 13},    {58, 12},
        {59, 11},    {60, 1},     {61, 1},    {62, 1},    {63, 1}};
    for (auto [rate, samples] : table)
        EXPECT_EQ(attack_samples(rate), samples) << "rate " << rate;
}

// The two slowest decays outlast the envelope counter's first wrap (sample
// 524,288) and come out 2 samples shorter for each wrap they span.
TEST(EnvelopeTiming, DecayFromFullLevelToMute) {
    const std::pair<unsigned, long> table[] = {
        {4, 2062332}, {8, 1031168}, {12, 515586}, {16, 257794}, {20, 128898},
        {24, 64450},  {28, 32226},  {32, 16114},  {36, 8058},   {40, 4030},
        {44, 2016},   {48, 1008},   {52, 505},    {56, 253},    {57, 202},
        {58, 169},    {59, 145},    {60, 127},    {63, 127}};
    for (auto [rate, samples] : table)
        EXPECT_EQ(decay_samples(rate), samples) << "rate " << rate;
}

// Level increments of a decay over successive samples, once the clock's low
// counter bits have gone round (the first pair of samples is a special start).
std::vector<int> decay_increments(unsigned rate_index, int skip, int count) {
    EnvelopeClock clock;
    std::vector<int> got;
    for (int n = 0; n < skip + count; ++n) {
        unsigned s = envelope_step_table[envelope_clock_row(clock)][rate_index];
        if (n >= skip) got.push_back(s ? 1 << (s - 1) : 0);
        envelope_clock_advance(clock);
    }
    return got;
}

TEST(EnvelopeTiming, FastRateStepPatterns) {
    EXPECT_EQ(decay_increments(48, 2, 8), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(decay_increments(49, 2, 16),
              (std::vector<int>{1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(decay_increments(52, 2, 8), (std::vector<int>(8, 1)));
    EXPECT_EQ(decay_increments(53, 2, 8), (std::vector<int>{2, 2, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(decay_increments(57, 2, 8), (std::vector<int>{4, 4, 2, 2, 2, 2, 2, 2}));
    for (unsigned rate = 60; rate < 64; ++rate)
        EXPECT_EQ(decay_increments(rate, 0, 8), (std::vector<int>(8, 4)));
    // Rate 0 ... 3 never step.
    for (unsigned rate = 0; rate < 4; ++rate)
        EXPECT_EQ(decay_increments(rate, 0, 5000), (std::vector<int>(5000, 0)));
}

// The 18-bit counter steps on every other sample. Its carry out comes back
// into its lowest bit on the next step: after the first wrap (sample 524,288)
// it goes 0, 2, and it wraps again every 524,286 samples.
TEST(EnvelopeTiming, CounterWrapsWithAnEndAroundCarry) {
    EnvelopeClock clock;
    const std::pair<uint64_t, uint32_t> counter_at[] = {
        {524286, 0x3FFFF},  {524288, 0},  {524290, 2}, {524292, 3},
        {1048572, 0x3FFFF}, {1048574, 0}, {1048576, 2}};
    uint64_t n = 0;
    for (auto [sample, counter] : counter_at) {
        for (; n < sample; ++n)
            envelope_clock_advance(clock);
        EXPECT_EQ(clock.counter, counter) << "after " << sample << " samples";
    }
}

// Skipping a block at once equals stepping through its samples, at every
// block length, through the counter's first wrap and the carry after it.
TEST(EnvelopeTiming, ClockSkipsABlockAsItsSamplesOneByOne) {
    EnvelopeClock clock;
    size_t samples = 0;
    while (samples < 530000) {
        for (size_t length = 1; length <= 64; ++length) {
            EnvelopeClock stepped = clock;
            for (size_t i = 0; i < length; ++i)
                envelope_clock_advance(stepped);
            envelope_clock_advance_by(clock, length);
            ASSERT_EQ(clock, stepped) << "at sample " << samples << ", " << length << " samples";
            samples += length;
        }
    }
}

TEST(EnvelopeRates, KeyScalingRaisesTheRateWithinItsCap) {
    EXPECT_EQ(envelope_rate(0, 15), 0); // rate 0 never steps, whatever key scaling gives
    EXPECT_EQ(envelope_rate(1, 0), 4);
    EXPECT_EQ(envelope_rate(15, 3), 63);
    EXPECT_EQ(envelope_rate(14, 13), 61); // R capped at 15, L kept
    EXPECT_EQ(envelope_rate(4, 6), 4 * 5 + 2);
    // Key-scale value: block and F-number bit 9, or bit 8 with note select.
    EXPECT_EQ(key_scale_value(0x200, 3, false), 7u);
    EXPECT_EQ(key_scale_value(0x100, 3, false), 6u);
    EXPECT_EQ(key_scale_value(0x100, 3, true), 7u);
}

// Channel 3's carrier alone (modulator at TL 63, AR 0).
struct CarrierEnvelope : testing::Test {
    Chip chip = reset_chip();
    void SetUp() override {
        write_all(chip, {{0x28, 0x00}, {0x48, 0x3F}, {0x68, 0x00}, {0x88, 0x00}, {0x4B, 0x00}});
    }
    const Operator &carrier() const { return chip.slot[carrier3]; }
    void run(size_t n) { render_mix(chip, n); }
};

TEST_F(CarrierEnvelope, SustainLevelZeroGoesStraightToSustainAtFullLevel) {
    write_all(chip, {{0x2B, 0x21}, {0x6B, 0xF4}, {0x8B, 0x05}, {0xA3, 0x44}, {0xB3, 0x32}});
    run(1);
    EXPECT_EQ(carrier().state, EnvelopeState::attack);
    run(1);
    EXPECT_EQ(carrier().state, EnvelopeState::decay);
    run(1);
    EXPECT_EQ(carrier().state, EnvelopeState::sustain);
    run(5000);
    EXPECT_EQ(carrier().level, 0);
}

TEST_F(CarrierEnvelope, LowestSustainLevelHoldsAt496) {
    write_all(chip, {{0x2B, 0x21}, {0x6B, 0xFF}, {0x8B, 0xF5}, {0xA3, 0x44}, {0xB3, 0x32}});
    run(2000);
    EXPECT_EQ(carrier().state, EnvelopeState::sustain);
    EXPECT_EQ(carrier().level, 496);
}

TEST_F(CarrierEnvelope, WithoutSustainingBitTheSustainFallsAtReleaseRate) {
    write_all(chip, {{0x2B, 0x01}, {0x6B, 0xFF}, {0x8B, 0x88}, {0xA3, 0x44}, {0xB3, 0x32}});
    run(200);
    EXPECT_EQ(carrier().state, EnvelopeState::sustain);
    const unsigned held = carrier().level;
    run(20000);
    EXPECT_GT(carrier().level, held);
    EXPECT_EQ(carrier().state, EnvelopeState::sustain); // key still on
}

TEST_F(CarrierEnvelope, LoweringSustainLevelBelowTheDecayRunsOnToMute) {
    write_all(chip, {{0x2B, 0x21}, {0x6B, 0xFA}, {0x8B, 0x80}, {0xA3, 0x44}, {0xB3, 0x32}});
    run(300); // decaying towards sustain level 8 (128)
    ASSERT_EQ(carrier().state, EnvelopeState::decay);
    ASSERT_GT(carrier().level, 32);
    chip_write(chip, 0x8B, 0x10); // sustain level 1 (16): already passed
    run(200000);
    EXPECT_EQ(carrier().state, EnvelopeState::decay);
    EXPECT_EQ(carrier().level, 511);
    EXPECT_EQ(peak(render_mix(chip, 1000)), 0); // muted: exactly 0, not the sine's -1
}

TEST_F(CarrierEnvelope, AttackRateZeroNeverMovesAndStaysAudibleAsMinusOne) {
    write_all(chip, {{0x2B, 0x21}, {0x6B, 0x0F}, {0x8B, 0x00}, {0xA3, 0x00}, {0xB3, 0x32}});
    const auto out = render_mix(chip, 5000);
    EXPECT_EQ(carrier().state, EnvelopeState::attack);
    EXPECT_EQ(carrier().level, 511);
    // Silent but not muted: the negative half-cycles give -1.
    EXPECT_EQ(peak(out), 1);
    EXPECT_LT(sum(out), -2000);
}

TEST_F(CarrierEnvelope, KeyOffReleasesFromTheCurrentLevelAndReKeyRestartsAttack) {
    write_all(chip, {{0x2B, 0x21}, {0x6B, 0xF0}, {0x8B, 0x06}, {0xA3, 0x44}, {0xB3, 0x32}});
    run(100);
    ASSERT_EQ(carrier().level, 0);
    chip_write(chip, 0xB3, 0x12); // key off
    run(1);
    EXPECT_EQ(carrier().state, EnvelopeState::release);
    run(3000);
    const unsigned released = carrier().level;
    EXPECT_GT(released, 0u);
    EXPECT_LT(released, 504u);
    // Re-keying while on does nothing; keying a released operator attacks
    // from where it is.
    write_now(chip, 0x6B, 0xC0);
    chip_write(chip, 0xB3, 0x32);
    run(1);
    EXPECT_EQ(carrier().state, EnvelopeState::attack);
    EXPECT_EQ(carrier().level, released);
    run(3);
    EXPECT_LT(carrier().level, released);
}

TEST_F(CarrierEnvelope, KeyOffAndOnBetweenTwoSamplesDoesNothing) {
    write_all(chip, {{0x2B, 0x21}, {0x6B, 0xF0}, {0x8B, 0x0F}, {0xA3, 0x44}, {0xB3, 0x32}});
    run(100);
    const uint32_t phase = carrier().phase;
    chip_write(chip, 0xB3, 0x12);
    chip_write(chip, 0xB3, 0x32);
    run(1);
    EXPECT_NE(carrier().state, EnvelopeState::release);
    EXPECT_EQ(carrier().phase, (phase + carrier().increment[0]) & 0x7FFFF); // no phase reset
}

} // namespace
