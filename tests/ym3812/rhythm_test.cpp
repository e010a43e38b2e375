// SPDX-License-Identifier: MIT
// Rhythm mode: the noise register, the drum phases, and the five drums as
// they sound.
#include <gtest/gtest.h>

#include <cmath>

#include "chip_fixture.h"
#include "ym3812/rhythm.h"

namespace {

using namespace ym3812;
using namespace ym3812_test;

TEST(Noise, SequenceFromTheSeed) {
    // 1, then 22 x 0, 1, 8 x 0, 1, 8 x 0, 1, 4 x 0, 1, 0
    std::vector<unsigned> expected;
    for (int zeros : {22, 8, 8, 4, 1}) {
        expected.push_back(1);
        expected.insert(expected.end(), static_cast<size_t>(zeros), 0u);
    }
    std::vector<unsigned> got;
    uint32_t n = noise_seed;
    for (size_t i = 0; i < expected.size(); ++i) {
        got.push_back(noise_output(n));
        n = noise_step(n);
    }
    EXPECT_EQ(got, expected);
}

TEST(Noise, SampleStepsAtOnceAndTheDrumTaps) {
    uint32_t single = noise_seed;
    uint32_t jumped = noise_seed;
    for (int sample = 0; sample < 5000; ++sample) {
        uint32_t n = single;
        unsigned at13 = 0, at16 = 0;
        for (int slot = 0; slot < 18; ++slot) {
            if (slot == 13) at13 = noise_output(n);
            if (slot == 16) at16 = noise_output(n);
            n = noise_step(n);
        }
        ASSERT_EQ(noise_bit_hihat(jumped), at13) << sample;
        ASSERT_EQ(noise_bit_snare(jumped), at16) << sample;
        single = n;
        jumped = noise_advance_sample(jumped);
        ASSERT_EQ(jumped, single) << sample;
    }
}

TEST(Noise, JumpsMatchTheSteps) {
    uint32_t start = noise_seed;
    for (size_t samples = 0; samples <= 3 * noise_jump_max + 5; ++samples) {
        uint32_t stepped = start;
        for (size_t k = 0; k < samples; ++k)
            stepped = noise_advance_sample(stepped);
        ASSERT_EQ(noise_advance_samples(start, samples), stepped) << samples;
        start = noise_advance_sample(start ^ 0x1234); // another start for the next length
    }
}

TEST(DrumPhases, FromTheirBits) {
    // Hi-hat phase bits 2, 3, 7 and the cymbal's bits 3 and 5.
    EXPECT_EQ(hihat_cymbal_bit(0x000, 0x00), 0u);
    EXPECT_EQ(hihat_cymbal_bit(0x004, 0x00), 1u);
    EXPECT_EQ(hihat_cymbal_bit(0x084, 0x00), 0u);
    EXPECT_EQ(hihat_cymbal_bit(0x008, 0x00), 1u);
    EXPECT_EQ(hihat_cymbal_bit(0x008, 0x28), 0u);
    EXPECT_EQ(hihat_cymbal_bit(0x000, 0x20), 1u);
    EXPECT_EQ(hihat_cymbal_bit(0x000, 0x08), 1u);
    EXPECT_EQ(hihat_phase(0x000, 0x00, 0), 0x034u);
    EXPECT_EQ(hihat_phase(0x000, 0x00, 1), 0x0D0u);
    EXPECT_EQ(hihat_phase(0x004, 0x00, 0), 0x2D0u);
    EXPECT_EQ(snare_phase(0x100, 1), 0x200u);
    EXPECT_EQ(snare_phase(0x100, 0), 0x300u);
    EXPECT_EQ(snare_phase(0x000, 1), 0x100u);
    EXPECT_EQ(cymbal_phase(0x000, 0x00), 0x100u);
    EXPECT_EQ(cymbal_phase(0x004, 0x00), 0x300u);
}

// One drum struck alone on a plain instrument; its render.
std::vector<int16_t> strike(uint8_t drum_bit) {
    Chip chip = reset_chip();
    for (uint8_t offset : {0x10, 0x11, 0x12, 0x13, 0x14, 0x15})
        write_all(chip, {{static_cast<uint8_t>(0x20 + offset), 0x01},
                         {static_cast<uint8_t>(0x40 + offset), 0x00},
                         {static_cast<uint8_t>(0x60 + offset), 0xF6},
                         {static_cast<uint8_t>(0x80 + offset), 0x06}});
    write_all(chip, {{0xA6, 0x58},
                     {0xB6, 0x09},
                     {0xA7, 0x20},
                     {0xB7, 0x09},
                     {0xA8, 0x80},
                     {0xB8, 0x09},
                     {0xC6, 0x04},
                     {0xBD, 0x20}});
    render(chip, 100);
    chip_write(chip, 0xBD, static_cast<uint8_t>(0x20 | drum_bit));
    return render(chip, 8192);
}

double correlation(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i)
        ab += double(a[i]) * b[i], aa += double(a[i]) * a[i], bb += double(b[i]) * b[i];
    return ab / std::sqrt(aa * bb);
}

TEST(Drums, EachSoundsAndDiffersFromTheOthers) {
    const uint8_t drums[] = {0x10, 0x08, 0x04, 0x02, 0x01}; // bass, snare, tom, cymbal, hi-hat
    std::vector<std::vector<int16_t>> sounds;
    for (uint8_t d : drums) {
        sounds.push_back(strike(d));
        EXPECT_GT(peak(sounds.back()), 2000) << "drum bit " << int(d);
    }
    for (size_t i = 0; i < sounds.size(); ++i)
        for (size_t j = i + 1; j < sounds.size(); ++j)
            EXPECT_LT(std::fabs(correlation(sounds[i], sounds[j])), 0.9)
                << int(drums[i]) << " vs " << int(drums[j]);
}

TEST(Drums, NoDrumKeysOutsideRhythmMode) {
    Chip chip = reset_chip();
    write_all(chip, {{0x33, 0x01},
                     {0x53, 0x00},
                     {0x73, 0xF0},
                     {0x93, 0x00},
                     {0xA6, 0x80},
                     {0xB6, 0x09},
                     {0xBD, 0x1F}});
    EXPECT_EQ(peak(render(chip, 4096)), 0);
}

TEST(Drums, SnareAndHiHatFollowTheNoise) {
    // The same strike twice, with the noise register started elsewhere:
    // the noisy drums change, the tom does not.
    for (auto [drum, noisy] : {std::pair<uint8_t, bool>{0x08, true}, {0x01, true}, {0x04, false}}) {
        Chip a = reset_chip();
        write_all(a, {{0x31, 0x01},
                      {0x51, 0x00},
                      {0x71, 0xF0},
                      {0x91, 0x00},
                      {0x32, 0x01},
                      {0x52, 0x00},
                      {0x72, 0xF0},
                      {0x92, 0x00},
                      {0x34, 0x01},
                      {0x54, 0x00},
                      {0x74, 0xF0},
                      {0x94, 0x00},
                      {0xA7, 0x20},
                      {0xB7, 0x09},
                      {0xA8, 0x80},
                      {0xB8, 0x09}});
        Chip b = a;
        b.noise = 0x2A5A5A;
        chip_write(a, 0xBD, static_cast<uint8_t>(0x20 | drum));
        chip_write(b, 0xBD, static_cast<uint8_t>(0x20 | drum));
        EXPECT_EQ(render(a, 2048) != render(b, 2048), noisy) << "drum bit " << int(drum);
    }
}

} // namespace
