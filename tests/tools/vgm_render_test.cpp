// SPDX-License-Identifier: MIT
// songtool render of a VGM file: the chip model plays any YM3812 VGM, ours
// or from elsewhere, at the clock the file gives, and refuses what is none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "tools/analysis/loudness.h"
#include "tools/song_files/song_file.h"

namespace {

void put_le32(std::vector<uint8_t> &b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The energy of each tenth of a second, in dB.
std::vector<double> frame_levels(const songtool::Render &render) {
    std::vector<double> levels;
    size_t frame = render.rate / 10;
    for (size_t at = 0; at + frame <= render.samples.size(); at += frame) {
        double energy = 1e-12;
        for (size_t i = at; i < at + frame; ++i)
            energy += double(render.samples[i]) * render.samples[i];
        levels.push_back(10 * std::log10(energy / double(frame)));
    }
    return levels;
}

// Our capture of a song, rendered from the VGM file alone, sounds as the
// player's own render of the song: the same length and loudness, every
// tenth of a second within a decibel. (A write lands on the capture's
// 44,100 Hz grid, up to one chip sample from where the player put it, so
// the waveforms are not the same sample for sample.)
TEST(VgmRender, OurCaptureSoundsAsThePlayersOwnRender) {
    std::string song = std::string(SONGS_DIR) + "/form-01.dat";
    std::string capture = scratch_path("capture.vgm"), played = scratch_path("played.wav"),
                rendered = scratch_path("rendered.wav");
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"vgm", song, capture}).status, 0);
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"render", song, played}).status, 0);
    ProgramResult result = run_program(SONGTOOL_PATH, {"render", capture, rendered});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    songtool::Render a = songtool::read_render(played), b = songtool::read_render(rendered);
    EXPECT_EQ(b.rate, a.rate);
    EXPECT_NEAR(double(b.samples.size()), double(a.samples.size()), 1.0);
    EXPECT_NEAR(songtool::measure_loudness(b).integrated, songtool::measure_loudness(a).integrated,
                0.2);
    std::vector<double> la = frame_levels(a), lb = frame_levels(b);
    ASSERT_EQ(la.size(), lb.size());
    for (size_t i = 0; i < la.size(); ++i) {
        if (la[i] > -60) {
            EXPECT_NEAR(lb[i], la[i], 1.0) << "at " << i / 10.0 << " s";
        }
    }
}

// A VGM from elsewhere: version 1.71, another chip beside the YM3812 and
// its commands, a data block, a loop and a GD3 tag; the YM3812 at 3,175,200
// Hz, which makes 44,100 samples a second. One note, keyed at sample 4410,
// then 10,000 samples to the end.
std::vector<uint8_t> foreign_vgm() {
    std::vector<uint8_t> b(0x100, 0);
    b[0] = 'V', b[1] = 'g', b[2] = 'm', b[3] = ' ';
    put_le32(b, 0x08, 0x171);
    put_le32(b, 0x0C, 3579545); // an SN76489 too
    put_le32(b, 0x34, 0x100 - 0x34);
    put_le32(b, 0x50, 3175200);
    put_le32(b, 0x1C, 0x100 - 0x1C); // it loops from its start
    const std::vector<uint8_t> data = {
        0x67, 0x66, 0x00, 0x04, 0x00, 0x00, 0x00, 1,    2,    3,    4,          // a data block
        0x50, 0x9F,                                                             // the SN76489
        0x52, 0x28, 0x00,                                                       // a YM2612
        0x5A, 0x20, 0x01, 0x5A, 0x40, 0x3F, 0x5A, 0x60, 0xF0, 0x5A, 0x80, 0x77, // modulator
        0x5A, 0x23, 0x01, 0x5A, 0x43, 0x00, 0x5A, 0x63, 0xF0, 0x5A, 0x83, 0x77, // carrier
        0x5A, 0xA0, 0x41, 0x5A, 0xC0, 0x01, 0x61, 0xAA, 0x10, 0x7F, 0x8F, 0x61,
        0x71, 0x00,                                     // 4266, 16, 15, 113: 4410
        0x5A, 0xB0, 0x32,                               // the key
        0x62, 0x63, 0x61, 0x00, 0x00, 0x61, 0xBF, 0x20, // 735, 882, 0, 8383: 10000
        0x66,
    };
    b.insert(b.end(), data.begin(), data.end());
    put_le32(b, 0x14, static_cast<uint32_t>(b.size() - 0x14));
    const uint8_t tag[] = {'G', 'd', '3', ' ', 0, 1, 0, 0, 24, 0, 0, 0, 'x', 0};
    b.insert(b.end(), tag, tag + sizeof tag);
    b.insert(b.end(), 22, 0); // ten more empty texts and the first one's end
    put_le32(b, 0x04, static_cast<uint32_t>(b.size() - 4));
    return b;
}

TEST(VgmRender, AVgmFromElsewherePlaysAtItsChipsClock) {
    std::string vgm = scratch_path("foreign.vgm"), out = scratch_path("foreign.wav");
    songtool::write_file(vgm, foreign_vgm());
    ProgramResult result = run_program(SONGTOOL_PATH, {"render", vgm, out, "--loops", "0"});
    ASSERT_EQ(result.status, 0) << result.err;
    songtool::Render render = songtool::read_render(out);
    EXPECT_EQ(render.rate, 44100u);
    ASSERT_EQ(render.samples.size(), 4410u + 10000u);
    // Silence until the key, the note after it.
    size_t first_sound = 0;
    while (first_sound < render.samples.size() && render.samples[first_sound] == render.samples[0])
        ++first_sound;
    EXPECT_GE(first_sound, 4410u);
    EXPECT_LT(first_sound, 4410u + 10u);
    EXPECT_GT(songtool::rms_level(render, 0.11, 0.3), -40.0);
}

// The file lasts 14,410 samples, 0.327 s: a longest of 0.36 s plays it,
// one of 0.18 s refuses it and writes nothing.
TEST(VgmRender, AFileLongerThanTheLongestIsRefused) {
    std::string vgm = scratch_path("long.vgm"), out = scratch_path("long.wav");
    songtool::write_file(vgm, foreign_vgm());
    ProgramResult refused =
        run_program(SONGTOOL_PATH, {"render", vgm, out, "--longest", "0.00005", "--loops", "0"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "songtool: " + vgm +
                               ": the file lasts 0:00.3, longer than the 0:00.2 allowed (--longest "
                               "HOURS allows more)\n");
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    ProgramResult played =
        run_program(SONGTOOL_PATH, {"render", vgm, out, "--longest", "0.0001", "--loops", "0"});
    EXPECT_EQ(played.status, 0) << played.err;
    // At a clock of 1,073,741,823 Hz its 0.327 s make as many samples as
    // 98 s at the chip's own: more than a longest of 36 s.
    std::vector<uint8_t> fast = foreign_vgm();
    put_le32(fast, 0x50, 0x3FFFFFFF);
    songtool::write_file(vgm, fast);
    ProgramResult refused_fast =
        run_program(SONGTOOL_PATH, {"render", vgm, out, "--longest", "0.01", "--loops", "0"});
    EXPECT_EQ(refused_fast.status, 1);
    EXPECT_EQ(refused_fast.err,
              "songtool: " + vgm +
                  ": the file's 0:00.3 at its YM3812's clock of 1073741823 Hz make as many "
                  "samples as 1:38.0 at the chip's own clock, longer than the 0:36.0 allowed "
                  "(--longest HOURS allows more)\n");
}

// A VGM file of no samples (nothing but its end, writes without a wait, a
// data block) renders as a valid sound file of none, in either kind, over
// an earlier file.
TEST(VgmRender, AFileOfNoSamplesMakesAnEmptySoundFile) {
    const std::vector<std::vector<uint8_t>> bodies = {
        {0x66},
        {0x5A, 0x20, 0x01, 0x5A, 0xA0, 0x41, 0x5A, 0xB0, 0x32, 0x66},
        {0x67, 0x66, 0x00, 0x04, 0x00, 0x00, 0x00, 1, 2, 3, 4, 0x66},
    };
    for (const std::vector<uint8_t> &body : bodies) {
        std::vector<uint8_t> vgm = foreign_vgm();
        vgm.resize(0x100);
        put_le32(vgm, 0x1C, 0);
        put_le32(vgm, 0x14, 0);
        vgm.insert(vgm.end(), body.begin(), body.end());
        put_le32(vgm, 0x04, static_cast<uint32_t>(vgm.size() - 4));
        const std::string in = scratch_path("empty.vgm");
        songtool::write_file(in, vgm);
        for (const char *ending : {".wav", ".flac"}) {
            const std::string out = scratch_path(std::string("empty") + ending);
            songtool::write_file(out, {'o', 'l', 'd'});
            ProgramResult result = run_program(SONGTOOL_PATH, {"render", in, out});
            EXPECT_EQ(result.status, 0) << result.err;
            songtool::Render render = songtool::read_render(out);
            EXPECT_EQ(render.rate, 44100u) << ending << " of " << body.size() << " bytes";
            EXPECT_EQ(render.samples.size(), 0u);
        }
    }
}

TEST(VgmRender, RefusesWhatIsNoYm3812Vgm) {
    std::vector<uint8_t> other_chips = foreign_vgm();
    put_le32(other_chips, 0x50, 0);
    std::vector<uint8_t> unknown = foreign_vgm();
    unknown[0x100] = 0x01;
    // Its clock makes less than half a sample a second.
    std::vector<uint8_t> slow = foreign_vgm();
    put_le32(slow, 0x50, 35);
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        std::string reason;
    } cases[] = {
        {"text.vgm", {'n', 'o', ' ', 'V', 'G', 'M', '\n'}, "is not a VGM file"},
        {"other.vgm", other_chips, "has no YM3812: its sound is for other chips"},
        {"unknown.vgm", unknown, "holds the unknown command 01 at byte 256"},
        {"slow.vgm", slow, "its YM3812's clock of 35 Hz is too low to render (36 Hz at least)"},
    };
    for (const auto &c : cases) {
        std::string vgm = scratch_path(c.name), out = scratch_path("refused.wav");
        songtool::write_file(vgm, c.bytes);
        ProgramResult result = run_program(SONGTOOL_PATH, {"render", vgm, out});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, "songtool: " + vgm + ": " + c.reason + "\n");
        EXPECT_NE(access(out.c_str(), F_OK), 0) << c.name;
    }
}

} // namespace
