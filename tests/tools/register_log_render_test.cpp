// SPDX-License-Identifier: MIT
// songtool render of register logs from elsewhere: writes that share a
// moment reach the chip one after another, compressed VGM, files told by
// content, two chips side by side, loops, the YM3526, and the DOS capture
// formats, each as its bytes say.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "register_log_fixtures.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "tools/register_logs/bus_pace.h"
#include "tools/register_logs/gzip_data.h"
#include "tools/register_logs/vgm_file.h"
#include "tools/song_files/song_file.h"

namespace {

// Renders `bytes`, written under `name`, into a WAV file with `options`.
WavFile render_log(const std::vector<uint8_t> &bytes, const std::string &name,
                   std::vector<std::string> options = {"--loops", "0"}) {
    const std::string log = scratch_path(name), out = scratch_path("out.wav");
    songtool::write_file(log, bytes);
    std::vector<std::string> args = {"render", log, out};
    args.insert(args.end(), options.begin(), options.end());
    ProgramResult result = run_program(SONGTOOL_PATH, args);
    EXPECT_EQ(result.status, 0) << name << ": " << result.err;
    return read_wav(out);
}

double rms_db(const std::vector<int16_t> &s, unsigned rate, double from, double to) {
    const size_t a = static_cast<size_t>(from * rate), b = std::min(s.size(), size_t(to * rate));
    double energy = 1e-9;
    for (size_t i = a; i < b; ++i)
        energy += double(s[i]) * s[i];
    return 10 * std::log10(energy / double(std::max<size_t>(1, b - a)) / (32768.0 * 32768.0));
}

void set_up_sine(VgmBuilder &vgm, int chip = 0) {
    for (const RegisterValue &w : sine_voice)
        vgm.w(w.reg, w.value, chip);
}

// The set-up of the one note, without the carrier's attack rate, then
// `63 F2; A0 6B; B0 31` after `wait`: in one sample, or one sample apart.
std::vector<uint8_t> late_attack_note(uint32_t wait, bool paced) {
    VgmBuilder vgm;
    for (const RegisterValue &w : sine_voice)
        if (w.reg != 0x63) vgm.w(w.reg, w.value);
    vgm.wait(wait);
    vgm.w(0x63, 0xF2);
    if (paced) vgm.wait(1);
    vgm.w(0xA0, note_a0);
    if (paced) vgm.wait(1);
    vgm.w(0xB0, note_on_b0);
    vgm.wait(22050);
    return vgm.bytes();
}

TEST(RegisterLogRender, WritesThatShareASampleSoundAsWhenPacedByHand) {
    const WavFile paced = render_log(late_attack_note(100, true), "paced.vgm");
    const double level = rms_db(paced.samples, paced.rate, 0.01, 0.5);
    EXPECT_GT(level, -30);
    for (uint32_t wait : {100u, 0u}) {
        const WavFile together = render_log(late_attack_note(wait, false), "together.vgm");
        EXPECT_NEAR(rms_db(together.samples, together.rate, 0.01, 0.5), level, 0.5)
            << "set-up after " << wait;
    }
}

// Our own player's writes are a sample or more apart on the chip through
// the VGM grid, so the bus moves none of them: its captures render as
// without it.
TEST(RegisterLogRender, TheBusMovesNoWriteOfOurOwnCapture) {
    const std::string capture = scratch_path("own.vgm");
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"vgm", std::string(SONGS_DIR) + "/form-03.dat", capture})
                  .status,
              0);
    const songtool::RegisterLog log = songtool::read_vgm(songtool::read_file(capture));
    ASSERT_GT(log.writes.size(), 1000u);
    songtool::BusPace bus;
    size_t moved = 0;
    for (const songtool::LogWrite &w : log.writes) {
        const uint64_t sample = w.time * log.clock / (72 * uint64_t{log.time_rate});
        moved += bus.place(sample) != sample;
    }
    EXPECT_EQ(moved, 0u);
}

// Content decides: a compressed file, a name in capitals, a name that says
// nothing all render the same bytes as plain.vgm; an output name in
// capitals is a WAV file.
TEST(RegisterLogRender, ContentDecidesWhatAFileIs) {
    const std::vector<uint8_t> plain = late_attack_note(100, true);
    const std::string reference = scratch_path("plain.wav");
    songtool::write_file(scratch_path("plain.vgm"), plain);
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"render", scratch_path("plain.vgm"), reference}).status,
              0);
    const std::vector<uint8_t> expected = songtool::read_file(reference);
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *output;
    } cases[] = {
        {"plain.vgz", songtool::gzip(plain), "out.wav"},
        {"PLAIN.VGM", plain, "out.wav"},
        {"x.bin", plain, "out.wav"},
        {"x.bin", songtool::gzip(plain), "OUT.WAV"},
    };
    for (const auto &c : cases) {
        const std::string log = scratch_path(c.name), out = scratch_path(c.output);
        songtool::write_file(log, c.bytes);
        ProgramResult result = run_program(SONGTOOL_PATH, {"render", log, out});
        ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
        EXPECT_EQ(songtool::read_file(out), expected) << c.name << " into " << c.output;
    }
    // Damaged compressed data is refused, and nothing is written.
    std::vector<uint8_t> cut = songtool::gzip(plain);
    cut.resize(cut.size() / 2);
    songtool::write_file(scratch_path("cut.vgz"), cut);
    ProgramResult result =
        run_program(SONGTOOL_PATH, {"render", scratch_path("cut.vgz"), scratch_path("cut.wav")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("is damaged compressed data"), std::string::npos) << result.err;
}

// The first chip sounds in the first 0.25 s, the second in the next.
std::vector<uint8_t> two_chip_vgm() {
    VgmBuilder vgm;
    vgm.dual = true;
    set_up_sine(vgm, 0);
    set_up_sine(vgm, 1);
    vgm.w(0xA0, note_a0, 0);
    vgm.w(0xB0, note_on_b0, 0);
    vgm.wait(11025);
    vgm.w(0xB0, note_off_b0, 0);
    vgm.w(0xA0, note_a0, 1);
    vgm.w(0xB0, note_on_b0, 1);
    vgm.wait(11025);
    return vgm.bytes();
}

TEST(RegisterLogRender, TwoChipsPlayLeftAndRightOrMixed) {
    const WavFile stereo = render_log(two_chip_vgm(), "two.vgm");
    ASSERT_EQ(stereo.channels, 2u);
    const std::vector<int16_t> left = channel_of(stereo, 0), right = channel_of(stereo, 1);
    EXPECT_GT(rms_db(left, stereo.rate, 0.02, 0.24), -30);
    EXPECT_LT(rms_db(left, stereo.rate, 0.27, 0.5), -80);
    EXPECT_LT(rms_db(right, stereo.rate, 0.02, 0.24), -80);
    EXPECT_GT(rms_db(right, stereo.rate, 0.27, 0.5), -30);

    const WavFile mono = render_log(two_chip_vgm(), "two.vgm", {"--loops", "0", "--mono"});
    ASSERT_EQ(mono.channels, 1u);
    EXPECT_GT(rms_db(mono.samples, mono.rate, 0.02, 0.24), -30);
    EXPECT_GT(rms_db(mono.samples, mono.rate, 0.27, 0.5), -30);
}

// At 3,175,200 Hz the chip makes 44,100 samples a second, one for each of
// the file's. The note is keyed at 0.1 s, where the loop begins, and
// released at 0.25 s; the file ends at 0.3 s.
std::vector<uint8_t> looped_vgm() {
    VgmBuilder vgm;
    vgm.ym3812_clock = 3175200;
    set_up_sine(vgm);
    vgm.w(0xA0, note_a0);
    vgm.wait(4410);
    vgm.loop_here();
    vgm.w(0xB0, note_on_b0);
    vgm.wait(6615);
    vgm.w(0xB0, note_off_b0);
    vgm.wait(2205);
    return vgm.bytes();
}

TEST(RegisterLogRender, ALoopPlaysAsOftenAsAskedThenFades) {
    const struct {
        std::vector<std::string> options;
        size_t samples;
    } cases[] = {
        {{"--loops", "0"}, 13230},
        {{"--loops", "1"}, 13230 + 8820 + 5 * 44100},
        {{}, 13230 + 8820 + 5 * 44100},
        {{"--loops", "2"}, 13230 + 2 * 8820 + 5 * 44100},
    };
    for (const auto &c : cases) {
        const WavFile wav = render_log(looped_vgm(), "looped.vgm", c.options);
        EXPECT_EQ(wav.samples.size(), c.samples) << testing::PrintToString(c.options);
    }
    // Each pass keys the note again at its loop's start (0.3 and 0.5 s)
    // and releases it 0.15 s later; the fade takes the last 5 s to silence.
    const WavFile wav = render_log(looped_vgm(), "looped.vgm", {"--loops", "2"});
    for (double key : {0.1, 0.3, 0.5}) {
        EXPECT_GT(rms_db(wav.samples, wav.rate, key + 0.01, key + 0.14), -30) << key;
        EXPECT_LT(rms_db(wav.samples, wav.rate, key + 0.17, key + 0.19), -60) << key;
    }
    const double before = rms_db(wav.samples, wav.rate, 0.51, 0.64);
    const double gain = (5.7 - 3.175) / 5; // at the middle of the note keyed at 3.1 s
    EXPECT_NEAR(rms_db(wav.samples, wav.rate, 3.11, 3.24), before + 20 * std::log10(gain), 0.3);
    EXPECT_LT(rms_db(wav.samples, wav.rate, 5.6, 5.7), -40);
}

// A YM3526 has no wave select: its file's enable and waveform writes leave
// the sine as it is, which the YM3812 would change. (The other sine writes
// the same registers, so that every write keeps its time on the bus.)
TEST(RegisterLogRender, AYm3526PlaysWithoutWaveSelect) {
    auto note = [](bool ym3526, bool waveform) {
        VgmBuilder vgm;
        if (ym3526) vgm.ym3526_clock = 3579545, vgm.ym3812_clock = 0;
        set_up_sine(vgm);
        vgm.w(0x01, waveform ? 0x20 : 0x00);
        vgm.w(0xE3, waveform ? 0x01 : 0x00);
        vgm.w(0xA0, note_a0);
        vgm.w(0xB0, note_on_b0);
        vgm.wait(4410);
        return render_log(vgm.bytes(), "wave.vgm").samples;
    };
    EXPECT_EQ(note(true, true), note(false, false));
    EXPECT_NE(note(false, true), note(false, false));
}

} // namespace
