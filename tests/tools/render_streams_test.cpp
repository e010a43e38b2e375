// SPDX-License-Identifier: MIT
// songtool's renders as audio tools make them: WAV files in the plain PCM
// format, "-" as standard output and standard input, a device as an
// output, and other rates through the resampler with the pitch kept.
#include <gtest/gtest.h>

#include <fstream>

#include "support/pitch.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "tools/analysis/loudness.h"
#include "tools/song_files/song_file.h"

namespace {

const std::string song = std::string(SONGS_DIR) + "/form-01.dat";

uint16_t little16(const std::vector<uint8_t> &b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The format tag of a WAV file's fmt chunk; 0 when it has none.
uint16_t wav_format_tag(const std::vector<uint8_t> &bytes) {
    for (size_t at = 12; at + 10 <= bytes.size();) {
        const uint32_t size = little16(bytes, at + 4) | uint32_t(little16(bytes, at + 6)) << 16;
        if (std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4) == "fmt ")
            return little16(bytes, at + 8);
        at += 8 + size + (size & 1);
    }
    return 0;
}

// Runs a shell command line in the scratch folder.
ProgramResult shell(const std::string &command) {
    return run_program("sh", {"-c", "cd '" + scratch_path("") + "' && " + command});
}

TEST(RenderStreams, WavFilesArePlainPcmOnAFileAndOnStandardOutput) {
    const std::string file = scratch_path("plain.wav");
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"render", song, file}).status, 0);
    ProgramResult streamed = run_program(SONGTOOL_PATH, {"render", song, "-"});
    ASSERT_EQ(streamed.status, 0) << streamed.err;
    const std::vector<uint8_t> written = songtool::read_file(file);
    EXPECT_EQ(wav_format_tag(written), 1);
    // The stream is the file, byte for byte; libsndfile reads it back.
    EXPECT_EQ(std::vector<uint8_t>(streamed.out.begin(), streamed.out.end()), written);
    const std::string copy = scratch_path("streamed.wav");
    songtool::write_file(copy, written);
    songtool::Render render = songtool::read_render(copy);
    EXPECT_EQ(render.rate, 49716u);
    EXPECT_EQ(render.samples.size(), (written.size() - 80) / 2);
}

TEST(RenderStreams, FormatFlacGoesToStandardOutputAndADeviceTakesARender) {
    ProgramResult flac = run_program(SONGTOOL_PATH, {"render", song, "-", "--format", "flac"});
    ASSERT_EQ(flac.status, 0) << flac.err;
    EXPECT_EQ(flac.out.substr(0, 4), "fLaC");
    for (const char *command : {"render", "vgm"}) {
        ProgramResult dropped = run_program(SONGTOOL_PATH, {command, song, "/dev/null"});
        EXPECT_EQ(dropped.status, 0) << command << ": " << dropped.err;
    }
}

TEST(RenderStreams, StandardInputTakesASongAndAVgmFile) {
    const std::string tool = "'" SONGTOOL_PATH "'";
    ProgramResult piped =
        shell(tool + " render - piped.wav <'" + song + "' && " + tool + " vgm - - <'" + song +
              "' >piped.vgm && " + tool + " render - from-vgm.wav <piped.vgm && " + tool +
              " info - <'" + song + "'");
    ASSERT_EQ(piped.status, 0) << piped.err;
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"render", song, scratch_path("named.wav")}).status, 0);
    EXPECT_EQ(songtool::read_file(scratch_path("piped.wav")),
              songtool::read_file(scratch_path("named.wav")));
    EXPECT_GT(songtool::read_render(scratch_path("from-vgm.wav")).samples.size(), 49716u * 50);
    EXPECT_NE(piped.out.find("The Entertainer"), std::string::npos) << piped.out;
}

// A reader that goes early ends songtool by SIGPIPE, as a program in a
// pipeline ends, with its scratch files removed.
TEST(RenderStreams, AReaderThatGoesLeavesNoScratchFiles) {
    const std::string scratch = scratch_path("tmp");
    ASSERT_EQ(run_program("mkdir", {"-p", scratch}).status, 0);
    ProgramResult cut =
        run_program("bash", {"-c", "TMPDIR='" + scratch + "' '" SONGTOOL_PATH "' render - - <'" +
                                       song + "' | head -c 100 >/dev/null; echo ${PIPESTATUS[0]}"});
    EXPECT_EQ(cut.out, "141\n") << cut.err; // 128 + SIGPIPE
    EXPECT_EQ(cut.err, "");
    EXPECT_EQ(run_program("ls", {"-A", scratch}).out, "");
}

// One A4 of two seconds on a flute, whose partials are the note's own.
std::string a4_song() {
    const std::string score = scratch_path("a4.score");
    std::ofstream(score) << "title \"A4\"\ncomposer \"a test\"\nbank " SONGS_DIR
                            "/instruments.bank\ndivision 480\ntempo 120\nmeter 4/4\n"
                            "track a voice 0 instrument flute\n  v127\n  a4/1 |\n";
    const std::string out = scratch_path("a4.dat");
    ProgramResult compiled = run_program(SONGTOOL_PATH, {"compile", score, out});
    EXPECT_EQ(compiled.status, 0) << compiled.err;
    return out;
}

TEST(RenderStreams, ARateOtherThanTheChipsKeepsThePitch) {
    const std::string a4 = a4_song();
    for (unsigned rate : {44100u, 48000u, 49716u}) {
        SCOPED_TRACE(rate);
        const std::string out = scratch_path("a4-" + std::to_string(rate) + ".wav");
        ProgramResult render =
            run_program(SONGTOOL_PATH, {"render", a4, out, "--rate", std::to_string(rate)});
        ASSERT_EQ(render.status, 0) << render.err;
        songtool::Render sound = songtool::read_render(out);
        EXPECT_EQ(sound.rate, rate);
        EXPECT_NEAR(pitch_hz(sound.samples, rate, 0.5), 440.0, 2.5);
        EXPECT_EQ(wav_format_tag(songtool::read_file(out)), 1);
    }
}

} // namespace
