// SPDX-License-Identifier: MIT
// The card's sound outputs: files at the chip's rate whose length follows
// virtual time, and the sound device pacing the run in real time.
#include <sndfile.h>
#include <sys/wait.h>

#include <chrono>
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

// The sound device through SDL's disk driver, which plays to a file at the
// pace of a real device: the player takes as long as its song lasts.
TEST(SoundDevice, PacesThePlayerInRealTime) {
    // Half a second of song: two notes of a quarter at 500000 us and 480 ticks.
    std::string song = scratch_path("paced.dat"), raw = scratch_path("paced.raw");
    const unsigned char bytes[] = {'M', 'T',  'h',  'd',  0,   0,   0,    6,    0,    1,
                                   0,   1,    0x01, 0xE0, 'M', 'T', 'r',  'k',  0,    0,
                                   0,   18,   0x00, 0x90, 60,  100, 0x81, 0x70, 0x90, 64,
                                   100, 0x81, 0x70, 0x80, 64,  0,   0x00, 0xFF, 0x2F, 0x00};
    FILE *file = fopen(song.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes, 1, sizeof bytes, file);
    fclose(file);
    std::string command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw +
                          " TUNBOX_OUTPUT=sound " TUNBOX_PATH " " + song +
                          " >/dev/null 2>&1 </dev/null";
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The song lasts 0.5 s of virtual time; without pacing it would end at once.
    EXPECT_GE(seconds, 0.45);
    FILE *out = fopen(raw.c_str(), "rb");
    ASSERT_NE(out, nullptr) << "the disk driver wrote nothing";
    fseek(out, 0, SEEK_END);
    long size = ftell(out);
    fclose(out);
    std::remove(song.c_str());
    std::remove(raw.c_str());
    EXPECT_GT(size, 0);
}

} // namespace
