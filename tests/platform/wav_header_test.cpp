// SPDX-License-Identifier: MIT
// The WAV files' header: the plain PCM format, and the form a stream takes.
#include <gtest/gtest.h>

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

TEST(WavHeader, AStreamTakesRf64AsOpenEndedWavAndPlainWavAsItIs) {
    const std::vector<uint8_t> plain = written_wav(3);
    std::vector<uint8_t> header(plain.begin(), plain.begin() + pc::wav_header_bytes);
    pc::make_stream_header(header.data());
    EXPECT_EQ(header, std::vector<uint8_t>(plain.begin(), plain.begin() + pc::wav_header_bytes));
    // The same header as RF64 writes it past 4 GiB.
    std::vector<uint8_t> rf64 = header;
    memcpy(rf64.data(), "RF64\xFF\xFF\xFF\xFF", 8);
    memcpy(rf64.data() + 12, "ds64", 4);
    memset(rf64.data() + 20, 0x55, 24);
    memset(rf64.data() + 76, 0xFF, 4);
    pc::make_stream_header(rf64.data());
    std::vector<uint8_t> open_ended = header;
    memset(open_ended.data() + 4, 0xFF, 4);
    memset(open_ended.data() + 76, 0xFF, 4);
    EXPECT_EQ(rf64, open_ended);
}

} // namespace
