// SPDX-License-Identifier: MIT
// The ROMs and the tables derived from them: log-sine and exponent entries
// and sums, the attenuation-to-amplitude curve, the four waveforms.
#include <gtest/gtest.h>

#include <numeric>

#include "ym3812/operator.h"
#include "ym3812/tables.h"

namespace {

using namespace ym3812;

TEST(Roms, LogSinEntriesAndSum) {
    const std::pair<int, int> entries[] = {{0, 2137}, {1, 1731}, {2, 1543}, {3, 1419},  {8, 1091},
                                           {16, 846}, {32, 598}, {64, 352}, {128, 127}, {200, 22}};
    for (auto [i, v] : entries)
        EXPECT_EQ(log_sin_rom[i], v) << "entry " << i;
    for (int i = 248; i < 256; ++i)
        EXPECT_EQ(log_sin_rom[i], 0) << "entry " << i;
    EXPECT_EQ(std::accumulate(log_sin_rom.begin(), log_sin_rom.end(), 0), 65406);
}

TEST(Roms, ExponentEntriesAndSum) {
    const std::pair<int, int> entries[] = {{0, 0},     {1, 3},     {64, 194},   {128, 424},
                                           {166, 581}, {200, 736}, {254, 1013}, {255, 1018}};
    for (auto [i, v] : entries)
        EXPECT_EQ(exponent_rom[i], v) << "entry " << i;
    EXPECT_EQ(std::accumulate(exponent_rom.begin(), exponent_rom.end(), 0), 115543);
}

TEST(Amplitude, OfLogAttenuation) {
    const std::pair<unsigned, int> values[] = {{0, 4084},   {1, 4074},   {2, 4062},   {255, 2048},
                                               {256, 2042}, {257, 2037}, {512, 1021}, {1000, 272},
                                               {2137, 12},  {3071, 1},   {3072, 0},   {4095, 0}};
    for (auto [a, x] : values)
        EXPECT_EQ(linear_amplitude(a), x) << "a = " << a;
    for (unsigned a = 0; a <= attenuation_silent; ++a)
        ASSERT_EQ(amplitude_table[a], linear_amplitude(a));
}

TEST(Amplitude, PeakAgainstTotalAttenuation) {
    const std::pair<unsigned, int> peaks[] = {{0, 4084},  {1, 3998},  {4, 3746},  {8, 3434},
                                              {16, 2888}, {32, 2042}, {64, 1021}, {128, 255},
                                              {252, 17},  {300, 6},   {384, 0},   {511, 0}};
    for (auto [total, x] : peaks)
        EXPECT_EQ(waveform_output(0, 256, total), x) << "total " << total;
}

struct WaveCase {
    unsigned wave;
    unsigned phase;
    int value;
};

TEST(Waveforms, ValuesAtFullLevel) {
    const WaveCase cases[] = {
        {0, 0, 12},      {0, 1, 37},     {0, 64, 1575},  {0, 128, 2896}, {0, 255, 4084},
        {0, 256, 4084},  {0, 384, 2880}, {0, 511, 12},   {0, 512, -13},  {0, 640, -2897},
        {0, 768, -4085}, {0, 1023, -13}, {1, 128, 2896}, {1, 511, 12},   {1, 512, 0},
        {1, 768, 0},     {1, 1023, 0},   {2, 512, 12},   {2, 640, 2896}, {2, 768, 4084},
        {3, 0, 12},      {3, 255, 4084}, {3, 256, 0},    {3, 511, 0},    {3, 512, 12},
        {3, 640, 2896},  {3, 768, 0},    {3, 1023, 0},
    };
    for (const WaveCase &c : cases)
        EXPECT_EQ(waveform_output(c.wave, c.phase, 0), c.value)
            << "wave " << c.wave << " phase " << c.phase;
}

TEST(Waveforms, SilentPartsNeverGiveMinusOne) {
    // At full attenuation only the sine's negative half is -1; the half,
    // absolute and quarter sines are exactly 0 everywhere.
    for (unsigned p = 0; p < 1024; ++p) {
        EXPECT_EQ(waveform_output(0, p, 511), p >= 512 ? -1 : 0) << p;
        for (unsigned w = 1; w < 4; ++w)
            ASSERT_EQ(waveform_output(w, p, 511), 0) << "wave " << w << " phase " << p;
    }
}

TEST(Waveforms, SineIsOnesComplementSymmetric) {
    for (unsigned p = 0; p < 512; ++p)
        for (unsigned total : {0u, 37u, 200u})
            ASSERT_EQ(waveform_output(0, p + 512, total), -waveform_output(0, p, total) - 1);
}

// The one-look-up output of the block renderer equals the two look-ups of
// the slot pipeline for every waveform, phase and total attenuation that an
// operator can reach (below 1024 units).
TEST(OutputTable, ShiftedEntriesGiveEveryOperatorOutput) {
    for (unsigned w = 0; w < 4; ++w)
        for (unsigned total = 0; total < 1024; ++total)
            for (unsigned p = 0; p < 1024; ++p)
                ASSERT_EQ(output_table.values[w][total % output_fractions][p] >>
                              (total / output_fractions),
                          operator_output_at(wave_table[w].data(), p, total << 3))
                    << "waveform " << w << ", total " << total << ", phase " << p;
}

} // namespace
