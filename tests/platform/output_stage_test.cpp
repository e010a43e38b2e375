// SPDX-License-Identifier: MIT
// The card's output stage: a steady offset dies away, the notes pass.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/emulated_pc/output_stage.h"
#include "platform/emulated_pc/sample_sink.h"

namespace {

std::vector<int16_t> filtered(std::vector<int16_t> samples) {
    pc::OutputStage stage(pc::chip_sample_rate);
    // In uneven blocks, as the chip output hands them over.
    for (size_t at = 0; at < samples.size(); at += 1000)
        stage.filter(samples.data() + at, std::min<size_t>(1000, samples.size() - at));
    return samples;
}

TEST(OutputStage, AStepOfOffsetFallsBySixtyDecibelsInAQuarterSecond) {
    for (int16_t step : {int16_t{12000}, int16_t{-32768}}) {
        std::vector<int16_t> out = filtered(std::vector<int16_t>(pc::chip_sample_rate, step));
        EXPECT_NEAR(out[0], step, std::abs(step) / 1000); // at once it passes
        const size_t quarter = pc::chip_sample_rate / 4;
        EXPECT_LE(std::abs(out[quarter]), std::abs(step) / 1000) << step;
        // It settles at zero, not beside it.
        EXPECT_EQ(out.back(), 0) << step;
    }
}

TEST(OutputStage, PassesTheChipsLowestNoteAndEveryHigherOne) {
    const struct {
        double hertz;
        double least_gain; // of the amplitude, once the start has settled
    } cases[] = {{16.35, 0.95}, {55.0, 0.995}, {440.0, 0.999}, {4186.0, 0.999}};
    for (const auto &c : cases) {
        std::vector<int16_t> tone(pc::chip_sample_rate);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<int16_t>(
                std::lround(16000 * std::sin(2 * M_PI * c.hertz * i / pc::chip_sample_rate)));
        std::vector<int16_t> out = filtered(tone);
        int peak = 0;
        for (size_t i = tone.size() / 2; i < tone.size(); ++i)
            peak = std::max(peak, std::abs(int{out[i]}));
        EXPECT_GE(peak, c.least_gain * 16000) << c.hertz << " Hz";
        EXPECT_LE(peak, 16001) << c.hertz << " Hz";
    }
}

} // namespace
