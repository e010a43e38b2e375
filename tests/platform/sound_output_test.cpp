// SPDX-License-Identifier: MIT
// The card's sound outputs: files at the chip's rate whose length follows
// virtual time, and the sound device pacing the run in real time.
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fm/fm.h"
#include "platform/emulated_pc/fm_card.h"
#include "platform/emulated_pc/machine.h"
#include "platform/emulated_pc/output_stage.h"
#include "platform/emulated_pc/sample_sink.h"
#include "support/emulated_pc_test.h"
#include "support/scratch_folder.h"

namespace {

struct SoundFile {
    sf_count_t frames = -1;
    int rate = 0, channels = 0;
    double peak = 0;
    std::vector<short> samples;
};

SoundFile read_sound_file(const std::string &path) {
    SoundFile f;
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return f;
    f.frames = info.frames;
    f.rate = info.samplerate;
    f.channels = info.channels;
    short block[4096];
    sf_count_t got;
    while ((got = sf_read_short(file, block, 4096)) > 0)
        for (sf_count_t i = 0; i < got; ++i) {
            f.peak = std::max(f.peak, std::abs(block[i]) / 32768.0);
            f.samples.push_back(block[i]);
        }
    sf_close(file);
    return f;
}

class SoundOutputs : public EmulatedPcTest {};

// One note of the default instrument for a fifth of a second, then silence.
void play_a_note() {
    fm_detect_and_init(0x388);
    fm_note_on(0, 69);
    pc::run_until(pc::now() + pc::timer_clock_hz / 5);
    fm_note_off(0);
}

TEST_F(SoundOutputs, FilesHoldOneSampleForEveryChipPeriodOfVirtualTime) {
    for (const char *kind : {"wav", "flac"}) {
        SCOPED_TRACE(kind);
        pc::machine_reset();
        std::string path = scratch_path((std::string("note.") + kind).c_str());
        ASSERT_TRUE(pc::card_use_outputs((std::string(kind) + ":" + path).c_str()));
        play_a_note();
        uint64_t end = pc::now() + pc::timer_clock_hz / 2;
        pc::run_until(end);
        pc::card_close();
        SoundFile f = read_sound_file(path);
        std::remove(path.c_str());
        EXPECT_EQ(f.rate, 49716);
        EXPECT_EQ(f.channels, 1);
        EXPECT_EQ(static_cast<uint64_t>(f.frames), end / pc::clocks_per_chip_sample);
        EXPECT_GT(f.peak, 0.01); // the note sounds
    }
}

TEST_F(SoundOutputs, SeveralOutputsTogether) {
    std::string wav = scratch_path("both.wav"), vgm = scratch_path("both.vgm");
    ASSERT_TRUE(pc::card_use_outputs(("wav:" + wav + ",vgm:" + vgm + ",none").c_str()));
    play_a_note();
    pc::card_close();
    SoundFile f = read_sound_file(wav);
    FILE *capture = fopen(vgm.c_str(), "rb");
    EXPECT_NE(capture, nullptr);
    if (capture) fclose(capture);
    std::remove(wav.c_str());
    std::remove(vgm.c_str());
    EXPECT_GT(f.frames, 0);
}

// The files take the card's sound, the chip's output through the output
// stage; `raw` gives them the chip's own.
TEST_F(SoundOutputs, RawGivesTheChipsOwnOutputWithoutTheOutputStage) {
    SoundFile files[2];
    for (bool raw : {false, true}) {
        pc::machine_reset();
        std::string path = scratch_path("stage.wav");
        ASSERT_TRUE(pc::card_use_outputs(((raw ? "raw,wav:" : "wav:") + path).c_str()));
        play_a_note();
        pc::card_close();
        files[raw] = read_sound_file(path);
        std::remove(path.c_str());
    }
    std::vector<int16_t> staged(files[1].samples.begin(), files[1].samples.end());
    pc::OutputStage(pc::chip_sample_rate).filter(staged.data(), staged.size());
    ASSERT_GT(files[0].peak, 0.01);
    EXPECT_NE(files[0].samples, files[1].samples);
    EXPECT_TRUE(
        std::equal(staged.begin(), staged.end(), files[0].samples.begin(), files[0].samples.end()));
}

TEST_F(SoundOutputs, UnknownOutputLeavesTheCardAbsent) {
    EXPECT_FALSE(pc::card_use_outputs("speaker"));
    EXPECT_FALSE(pc::card_present());
    EXPECT_FALSE(pc::card_use_outputs("wav:/nonexistent-folder/x.wav"));
    EXPECT_FALSE(pc::card_present());
}

// Half a second of song: two notes of a quarter at 500000 us and 480 ticks.
std::string write_short_song(const std::string &path) {
    const unsigned char bytes[] = {'M', 'T',  'h',  'd',  0,   0,   0,    6,    0,    1,
                                   0,   1,    0x01, 0xE0, 'M', 'T', 'r',  'k',  0,    0,
                                   0,   18,   0x00, 0x90, 60,  100, 0x81, 0x70, 0x90, 64,
                                   100, 0x81, 0x70, 0x80, 64,  0,   0x00, 0xFF, 0x2F, 0x00};
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) return {};
    fwrite(bytes, 1, sizeof bytes, file);
    fclose(file);
    return path;
}

// The 16-bit samples of a raw file.
std::vector<int16_t> read_raw_samples(const std::string &path) {
    std::vector<int16_t> samples;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) return samples;
    int16_t block[4096];
    size_t got;
    while ((got = fread(block, sizeof block[0], 4096, file)) > 0)
        samples.insert(samples.end(), block, block + got);
    fclose(file);
    return samples;
}

// The sound device through SDL's disk driver, which plays to a file at the
// pace of a real device: the player takes as long as its song lasts, and
// the device gets the song's whole sound, sample for sample as a render of
// it, with nothing lost at the end. (A machine too busy to wake in time may
// leave the device short, which then plays silence: such gaps are let by,
// samples lost or changed are not.)
TEST(SoundDevice, PacesThePlayerInRealTimeAndPlaysTheWholeSong) {
    std::string song = write_short_song(scratch_path("paced.dat"));
    ASSERT_FALSE(song.empty());
    std::string raw = scratch_path("paced.raw"), wav = scratch_path("paced.wav");
    const std::string player = TUNBOX_PATH " " + song + " >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(("TUNBOX_OUTPUT=wav:" + wav + " " + player).c_str()), 0);
    std::string command =
        "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw + " TUNBOX_OUTPUT=sound " + player;
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The song lasts 0.5 s of virtual time; without pacing it would end at once.
    EXPECT_GE(seconds, 0.45);

    const std::vector<int16_t> heard = read_raw_samples(raw);
    std::vector<int16_t> rendered;
    SF_INFO info{};
    if (SNDFILE *file = sf_open(wav.c_str(), SFM_READ, &info)) {
        rendered.resize(static_cast<size_t>(info.frames));
        rendered.resize(static_cast<size_t>(
            sf_read_short(file, rendered.data(), static_cast<sf_count_t>(rendered.size()))));
        sf_close(file);
    }
    auto first_sound = [](const std::vector<int16_t> &v) {
        return std::find_if(v.begin(), v.end(), [](int16_t x) { return x != 0; }) - v.begin();
    };
    const long heard_from = first_sound(heard), rendered_from = first_sound(rendered);
    ASSERT_LT(rendered_from, long(rendered.size()));
    ASSERT_GE(heard_from, rendered_from) << "the device's stream holds no sound";
    const long offset = heard_from - rendered_from; // the device's own silence first
    // Both runs end at the first idle point after the song's end: in fast
    // mode on a grid of 1 ms steps, when paced wherever the device's target
    // stood, so the paced run may stop up to a fast step sooner (its last
    // note still sounds there).
    const size_t end_slack = 49716 / 1000 + 1;
    size_t at = static_cast<size_t>(offset);
    for (size_t i = 0; i < rendered.size(); ++i, ++at) {
        while (at < heard.size() && heard[at] == 0 && rendered[i] != 0)
            ++at; // silence put in where the device ran short
        if (at >= heard.size()) {
            EXPECT_LE(rendered.size() - i, end_slack)
                << "the song is lost from sample " << i << " of the render";
            break;
        }
        ASSERT_EQ(heard[at], rendered[i]) << "sample " << i << " of the render";
    }
    std::remove(song.c_str());
    std::remove(raw.c_str());
    std::remove(wav.c_str());
}

} // namespace
