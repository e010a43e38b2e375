// SPDX-License-Identifier: MIT
// The WAV files' header: the plain PCM format, and the form a stream takes.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/emulated_pc/wav_file_sink.h"
#include "support/scratch_folder.h"
#include "tools/song_files/song_file.h"

namespace {

std::vector<uint8_t> written_wav(size_t samples) {
    const std::string path = scratch_path("header.wav");
    std::string error;
    std::unique_ptr<pc::OutputFile> file = pc::OutputFile::create(path, error);
    EXPECT_TRUE(file) << error;
    std::unique_ptr<pc::SampleSink> sink = pc::open_wav_file(std::move(file), 44100);
    const std::vector<int16_t> silence(samples, 0);
    sink->take(silence.data(), silence.size());
    sink->finish();
    EXPECT_TRUE(sink->commit()) << sink->failure();
    return songtool::read_file(path);
}

TEST(WavHeader, IsPlainPcmWithRoomForRf64) {
    const std::vector<uint8_t> wav = written_wav(3);
    ASSERT_EQ(wav.size(), pc::wav_header_bytes + 6);
    const uint8_t expected[] = {'R', 'I', 'F', 'F', 78,  0,   0,  0, 'W', 'A',
                                'V', 'E', 'J', 'U', 'N', 'K', 28, 0, 0,   0};
    EXPECT_EQ(memcmp(wav.data(), expected, sizeof expected), 0);
    const uint8_t format[] = {'f', 'm',  't',  ' ', 16,  0,    0,    0,    1, 0, 1,
                              0,   0x44, 0xAC, 0,   0,   0x88, 0x58, 0x01, 0, 2, 0,
                              16,  0,    'd',  'a', 't', 'a',  6,    0,    0, 0};
    EXPECT_EQ(memcmp(wav.data() + 48, format, sizeof format), 0);
}

// A stream is the file but for its sizes, open-ended (all ones) for RIFF
// and data, since its header goes before the samples are known.
TEST(WavHeader, AStreamIsTheFileWithOpenEndedSizes) {
    std::vector<uint8_t> expected = written_wav(3);
    memset(expected.data() + 4, 0xFF, 4);
    memset(expected.data() + 76, 0xFF, 4);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::unique_ptr<pc::SampleSink> stream = pc::open_wav_stream(ends[1], "the pipe", 44100);
    const int16_t samples[3] = {0, 0, 0};
    stream->take(samples, 3);
    stream->finish();
    EXPECT_EQ(stream->failure(), "");
    close(ends[1]);
    std::vector<uint8_t> streamed(expected.size() + 1);
    EXPECT_EQ(read(ends[0], streamed.data(), streamed.size()), ssize_t(expected.size()));
    streamed.pop_back();
    EXPECT_EQ(streamed, expected);
    // A reader that has gone fails the stream with the system's reason.
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    signal(SIGPIPE, SIG_IGN);
    stream = pc::open_wav_stream(ends[1], "the pipe", 44100);
    stream->finish();
    signal(SIGPIPE, SIG_DFL);
    EXPECT_EQ(stream->failure(), "cannot write the pipe: Broken pipe");
    close(ends[1]);
}

} // namespace
