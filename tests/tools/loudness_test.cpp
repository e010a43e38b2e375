// SPDX-License-Identifier: MIT
// The loudness measurement: signals whose loudness is known, and songtool's
// reports of a song's loudness.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "tools/analysis/loudness.h"
#include "tools/song_files/song_file.h"

using namespace songtool;

namespace {

constexpr unsigned chip_rate = 49716;

// A sine of `amplitude` (full scale 1) for `seconds`, appended to `render`.
void add_sine(Render &render, double hertz, double amplitude, double seconds, double phase = 0) {
    render.rate = chip_rate;
    size_t count = static_cast<size_t>(seconds * chip_rate);
    for (size_t i = 0; i < count; ++i)
        render.samples.push_back(
            float(amplitude * std::sin(2 * M_PI * hertz * double(i) / chip_rate + phase)));
}

TEST(Loudness, SteadySineReadsAsItsLevel) {
    // One channel at 1 kHz: the K-weighting's gain there offsets the -0.691
    // of the loudness formula, so a sine of amplitude 0.1 (-20 dBFS peak,
    // -23 dB RMS) reads -23 LUFS with no range.
    Render render;
    add_sine(render, 1000, 0.1, 10);
    Loudness loudness = measure_loudness(render);
    EXPECT_NEAR(loudness.integrated, -23.0, 0.1);
    EXPECT_NEAR(loudness.range, 0.0, 0.1);
    EXPECT_NEAR(loudness.true_peak, -20.0, 0.1);
    std::vector<double> levels = short_term_loudness(render, 1.0);
    ASSERT_EQ(levels.size(), 10u);
    for (size_t i = 2; i < levels.size(); ++i)
        EXPECT_NEAR(levels[i], -23.0, 0.1) << i;
    EXPECT_NEAR(rms_level(render, 1, 2), -23.01, 0.01);
}

TEST(Loudness, TruePeakLiesBetweenTheSamples) {
    // A quarter of the sample rate at 45 degrees: every sample is at 0.707
    // of the crest (-9 dBFS), the wave itself reaches -6 dBFS.
    Render render;
    add_sine(render, chip_rate / 4.0, 0.5, 5, M_PI / 4);
    EXPECT_NEAR(measure_loudness(render).true_peak, -6.0, 0.5);
}

TEST(Loudness, RangeAndShortTermFollowAStepInLevel) {
    Render render;
    add_sine(render, 1000, 0.1, 20);
    add_sine(render, 1000, 0.1 / std::sqrt(10.0), 20); // 10 dB down
    Loudness loudness = measure_loudness(render);
    EXPECT_NEAR(loudness.range, 10.0, 0.5);
    std::vector<double> levels = short_term_loudness(render, 1.0);
    ASSERT_EQ(levels.size(), 40u);
    EXPECT_NEAR(levels[15], -23.0, 0.1);
    EXPECT_NEAR(levels[35], -33.0, 0.1);
}

// A 16-bit mono WAV file of the render's samples, as the player writes one.
void write_wav(const std::string &path, const Render &render) {
    std::vector<uint8_t> b;
    auto le = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(uint8_t(value >> (8 * i)));
    };
    const uint32_t data = uint32_t(render.samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    le(36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(16, 4), le(1, 2), le(1, 2), le(render.rate, 4), le(render.rate * 2, 4), le(2, 2);
    le(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    le(data, 4);
    for (float sample : render.samples)
        le(uint16_t(int16_t(std::lround(sample * 32767))), 2);
    write_file(path, b);
}

// Read a block at a time, the file reads as its samples held at once do.
TEST(Loudness, AFileIsMeasuredAsItsSamples) {
    Render render;
    add_sine(render, 1000, 0.1, 20);
    add_sine(render, 1000, 0.1 / std::sqrt(10.0), 20);
    const std::string wav = scratch_path("step.wav");
    write_wav(wav, render);
    const Loudness whole = measure_loudness(read_render(wav));
    const Loudness blocks = measure_file_loudness(wav);
    EXPECT_EQ(blocks.integrated, whole.integrated);
    EXPECT_EQ(blocks.range, whole.range);
    EXPECT_EQ(blocks.true_peak, whole.true_peak);
    EXPECT_NEAR(blocks.range, 10.0, 0.5);
    EXPECT_THROW(measure_file_loudness(scratch_path("missing.wav")), std::runtime_error);
}

TEST(Loudness, SilenceAndBadFiles) {
    Render silence;
    silence.rate = chip_rate;
    silence.samples.assign(chip_rate * 5, 0.0f);
    Loudness loudness = measure_loudness(silence);
    EXPECT_EQ(loudness.integrated, -HUGE_VAL);
    EXPECT_EQ(loudness.true_peak, -HUGE_VAL);
    EXPECT_THROW(measure_loudness(Render{}), std::runtime_error);
    try {
        read_render(scratch_path("missing.wav"));
        FAIL() << "a missing file was read";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("missing.wav"), std::string::npos) << e.what();
    }
}

TEST(Loudness, InfoAndRenderReportTheSameLoudnessOfASong) {
    std::string song = std::string(SONGS_DIR) + "/form-11.dat";
    ProgramResult info = run_program(SONGTOOL_PATH, {"info", song});
    ASSERT_EQ(info.status, 0) << info.err;
    size_t at = info.out.find("\nloudness: ");
    ASSERT_NE(at, std::string::npos) << info.out;
    std::string line = info.out.substr(at + 1);
    ProgramResult render =
        run_program(SONGTOOL_PATH, {"render", song, scratch_path("loud.wav"), "--loudness"});
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(render.out, line);
    EXPECT_NE(line.find(" LUFS integrated, range "), std::string::npos) << line;
    EXPECT_NE(line.find(" LU, true peak "), std::string::npos) << line;
    // The player cannot run: info names it and fails after the analysis.
    ProgramResult no_player =
        run_program(SONGTOOL_PATH, {"info", song, "--player", scratch_path("none")});
    EXPECT_EQ(no_player.status, 1);
    EXPECT_NE(no_player.err.find("cannot run the player"), std::string::npos) << no_player.err;
}

} // namespace
