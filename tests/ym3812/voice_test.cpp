// SPDX-License-Identifier: MIT
// Voices as a listener hears them: pitch, a silenced carrier, the release
// after key-off, and the waveform gate.
#include <gtest/gtest.h>

#include <cmath>

#include "chip_fixture.h"
#include "ym3812/chip.h"

namespace {

using namespace ym3812;
using namespace ym3812_test;

// Channel 3: a sine carrier at full level, its modulator silent.
void sine_voice(Chip &chip, uint8_t fnum_low, uint8_t key_block) {
    write_all(chip, {{0x28, 0x01},
                     {0x48, 0x3F},
                     {0x68, 0x00},
                     {0x88, 0x00},
                     {0x2B, 0x21},
                     {0x4B, 0x00},
                     {0x6B, 0xF0},
                     {0x8B, 0x08},
                     {0xC3, 0x00},
                     {0xA3, fnum_low},
                     {0xB3, key_block}});
}

// Frequency from the rising zero crossings over the render, interpolated.
double measured_frequency(const std::vector<int16_t> &v) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        if (v[i - 1] < 0 && v[i] >= 0) {
            const double t = double(i - 1) + double(-v[i - 1]) / double(v[i] - v[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return (crossings - 1) / (last - first) * sample_rate_hz;
}

TEST(Pitch, NotesAtTheirFrequency) {
    struct Note {
        uint8_t fnum_low, key_block;
        double hz;
    };
    const Note notes[] = {
        {0x44, 0x32, 440.0},   // MIDI 69: F 580, block 4
        {0xB2, 0x2E, 261.626}, // MIDI 60: F 690, block 3
    };
    for (const Note &n : notes) {
        Chip chip = reset_chip();
        sine_voice(chip, n.fnum_low, n.key_block);
        const auto out = render(chip, 49716);
        EXPECT_NEAR(measured_frequency(out), n.hz, 0.1) << n.hz;
    }
}

TEST(Volume, TotalLevel63IsNearSilence) {
    Chip chip = reset_chip();
    sine_voice(chip, 0x44, 0x32);
    chip_write(chip, 0x4B, 0x3F);            // 47.25 dB down
    EXPECT_LE(peak(render(chip, 4000)), 18); // -17 - 1 at the negative peak
    chip_write(chip, 0x4B, 0xFF);            // plus the steepest key-scale level ...
    chip_write(chip, 0xA3, 0xFF);
    chip_write(chip, 0xB3, 0x3F); // ... at the top of block 7
    EXPECT_LE(peak(render(chip, 4000), 100), 1);
}

TEST(Release, KeyOffFallsSilentInTheReleaseTime) {
    Chip chip = reset_chip();
    sine_voice(chip, 0x44, 0x32); // release rate 8, block 4: rate index 34
    render(chip, 1000);
    chip_write(chip, 0xB3, 0x12);
    const auto out = render(chip, 20000);
    // 504 steps at 6 per 128 samples.
    const size_t nominal = 504 * 128 / 6;
    size_t silent_from = out.size();
    while (silent_from > 0 && out[silent_from - 1] == 0)
        --silent_from;
    EXPECT_NEAR(double(silent_from), double(nominal), 256.0);
    EXPECT_GT(peak(out, nominal / 4, nominal / 4 + 200), 100); // a quarter of the way: 24 dB down
}

// The carrier's waveform after a write to E3 with wave select as given.
std::vector<int16_t> render_with_wave_write(bool enable_first, bool disable_after) {
    Chip chip = reset_chip();
    if (enable_first) chip_write(chip, 0x01, 0x20);
    chip_write(chip, 0xEB, 0x01); // half sine on the carrier
    if (disable_after) chip_write(chip, 0x01, 0x00);
    sine_voice(chip, 0x44, 0x32);
    return render_mix(chip, 2000);
}

TEST(WaveSelect, WritesWhileDisabledAreDropped) {
    Chip chip = reset_chip();
    sine_voice(chip, 0x44, 0x32);
    const auto sine = render_mix(chip, 2000);
    EXPECT_LT(*std::min_element(sine.begin(), sine.end()), -4000);

    EXPECT_EQ(render_with_wave_write(false, false), sine);
    const auto half = render_with_wave_write(true, false);
    EXPECT_NE(half, sine);
    EXPECT_GE(*std::min_element(half.begin() + 1, half.end()), 0);
    // Clearing the enable later keeps the waveform already written.
    EXPECT_EQ(render_with_wave_write(true, true), half);
    // Enabling later does not bring back a dropped write.
    Chip late = reset_chip();
    chip_write(late, 0xEB, 0x01);
    chip_write(late, 0x01, 0x20);
    sine_voice(late, 0x44, 0x32);
    EXPECT_EQ(render_mix(late, 2000), sine);
}

} // namespace
