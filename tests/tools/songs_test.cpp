// The thirteen songs: each score compiles to exactly its committed file,
// each file is what the menu needs, and each plays to its end through the
// real player, as long as the analysis says, neither silent nor clipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "run_program.h"
#include "score.h"
#include "song_info.h"
#include "support/vgm_reader.h"

using namespace songtool;

namespace {

// What the player writes to standard output when a song plays to its end.
const std::string played_to_end = "\n" + std::string(38, ' ') + "\n" + std::string(4, ' ') + "\n";

std::string song_name(int number) {
    char name[16];
    snprintf(name, sizeof name, "form-%02d", number);
    return name;
}

std::string song_path(int number, const char *ending) { return std::string(SONGS_DIR) + "/" + song_name(number) + ending; }

// The samples of a 16-bit mono WAV file.
std::vector<int16_t> wav_samples(const std::string &path, uint32_t &rate) {
    std::vector<uint8_t> b = read_file(path);
    std::vector<int16_t> samples;
    rate = 0;
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return samples;
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        uint32_t size = le32(b, at + 4);
        if (id == "fmt ") rate = le32(b, at + 12);
        if (id == "data") {
            size_t end = std::min<size_t>(b.size(), at + 8 + size);
            for (size_t i = at + 8; i + 1 < end; i += 2) samples.push_back(int16_t(b[i] | b[i + 1] << 8));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

class Song : public ::testing::TestWithParam<int> {
  protected:
    SongInfo info() const { return analyse_song(read_file(song_path(GetParam(), ".dat"))); }
};

TEST_P(Song, ScoreCompilesToTheCommittedFile) {
    std::vector<uint8_t> compiled = compile_score_file(song_path(GetParam(), ".score"));
    EXPECT_TRUE(compiled == read_file(song_path(GetParam(), ".dat")))
        << song_name(GetParam()) << ".dat is not what its score compiles to; rebuild it with `ninja songs`";
}

TEST_P(Song, LastsLongEnoughWithSeveralVoicesBendsAndATempoChange) {
    SongInfo song = info();
    EXPECT_GE(song.seconds, 45.0);
    EXPECT_GE(song.tempos.size(), 2u);
    EXPECT_GT(song.events["pitch bend"], 0);
    std::set<int> voices;
    for (const TrackInfo &t : song.tracks) voices.insert(t.channels.begin(), t.channels.end());
    EXPECT_GE(voices.size(), 4u);
    for (int voice : voices) EXPECT_LE(voice, 10);
    // Every tick's chip writes finish before the next event is due, so the
    // player keeps the song's time.
    EXPECT_EQ(song.dropped_ticks, 0u);
}

TEST_P(Song, PlaysToItsEndThroughThePlayerAsTheAnalysisSays) {
    std::string capture = scratch_path(song_name(GetParam()) + ".vgm");
    ProgramResult run =
        run_program(TUNBOX_PATH, {song_path(GetParam(), ".dat")}, {{"TUNBOX_OUTPUT", "vgm:" + capture}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, played_to_end);
    EXPECT_EQ(run.err, "");
    VgmFile vgm = read_vgm(capture);
    ASSERT_TRUE(vgm.valid) << vgm.error;
    // The analysis plays the song with the player itself: the capture, from
    // the player's start-up to its end, is as long to the millisecond and
    // holds every register write that it counted.
    SongInfo song = info();
    EXPECT_NEAR(vgm.total_samples / 44100.0, song.seconds, 0.001);
    EXPECT_EQ(vgm.writes.size(), song.register_writes);
    std::remove(capture.c_str());
}

TEST_P(Song, RendersNeitherSilentNorClipped) {
    std::string wav = scratch_path(song_name(GetParam()) + ".wav");
    ProgramResult run = run_program(SONGTOOL_PATH, {"render", song_path(GetParam(), ".dat"), wav});
    ASSERT_EQ(run.status, 0) << run.err;
    uint32_t rate = 0;
    std::vector<int16_t> samples = wav_samples(wav, rate);
    ASSERT_GT(rate, 0u);
    EXPECT_NEAR(double(samples.size()) / rate, info().seconds, 0.001);
    double energy = 0;
    size_t clipped = 0;
    for (int16_t s : samples) {
        energy += double(s) * s;
        if (s >= 32704 || s <= -32704) ++clipped; // the DAC's full scale
    }
    double rms = std::sqrt(energy / double(std::max<size_t>(1, samples.size()))) / 32768;
    EXPECT_GT(rms, 0.01) << "the song is all but silent";
    EXPECT_LT(double(clipped) / double(samples.size()), 0.001);
    std::remove(wav.c_str());
}

INSTANTIATE_TEST_SUITE_P(All, Song, ::testing::Range(1, 14),
                         [](const ::testing::TestParamInfo<int> &p) {
                             std::string name = song_name(p.param);
                             return "form" + name.substr(5);
                         });

TEST(Songs, AtLeastEightUseRhythmModeWithDrums) {
    int with_drums = 0;
    for (int number = 1; number <= 13; ++number) {
        SongInfo song = analyse_song(read_file(song_path(number, ".dat")));
        bool rhythm = !song.rhythm_modes.empty() && song.rhythm_modes[0].value != 0;
        bool drums = false;
        for (const TrackInfo &t : song.tracks)
            for (int c : t.channels) drums = drums || c >= 6;
        if (rhythm && drums) ++with_drums;
    }
    EXPECT_GE(with_drums, 8);
}

} // namespace
