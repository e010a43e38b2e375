// SPDX-License-Identifier: MIT
// The song tools' analysis (songtool info) on song files that the player
// takes in its stride: status bytes it reads as events without data (the
// system common and real-time bytes, a data byte where a track's first
// status belongs), times that pass the signed 32-bit range, and a length
// that would carry the cursor past 64 KiB. The analysis lists them as the
// player reads them: without reading outside its tables, without undefined
// arithmetic, and never back into a track it has read.
#include <gtest/gtest.h>

#include "support/song_bytes.h"
#include "tools/analysis/song_info.h"

namespace {

struct OddStatus {
    const char *name;
    Bytes events;     // before a note on voice 0 and the end of track
    int other_events; // events the player takes as having no data
};

void PrintTo(const OddStatus &c, std::ostream *os) { *os << c.name; }

class SongAnalysisOddStatus : public testing::TestWithParam<OddStatus> {};

TEST_P(SongAnalysisOddStatus, IsWalkedAsThePlayerWalksIt) {
    Bytes track =
        join({GetParam().events, {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});
    songtool::SongInfo info = songtool::analyse_song(join({header(1), chunk(track)}));
    EXPECT_EQ(info.events["other status"], GetParam().other_events);
    EXPECT_EQ(info.events["note on"], 1);
    EXPECT_EQ(info.events["note off"], 1);
    EXPECT_EQ(info.end_tick, 0x10u);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, SongAnalysisOddStatus,
    testing::Values(OddStatus{"SystemCommon", {0x00, 0xF1}, 1},
                    OddStatus{"RealTime", {0x00, 0xFE}, 1},
                    // The byte stays the running status: the data byte after
                    // the next delta time is passed over.
                    OddStatus{"RunningSystemCommon", {0x00, 0xF3, 0x00, 0x7F}, 2},
                    // A track that begins with a data byte: the byte is its status.
                    OddStatus{"DataByteFirst", {0x00, 0x7F}, 1}),
    [](const testing::TestParamInfo<OddStatus> &p) { return p.param.name; });

TEST(SongAnalysis, TempoOfOneClockATickTakesTheDriversShortestPeriod) {
    // One millisecond a quarter at 1194 and 597 ticks a quarter: counts of 1
    // and 2, of which the clock driver takes only the second as it comes.
    for (auto [ticks, count] : {std::pair<uint16_t, uint16_t>{1194, 1194}, {597, 2}}) {
        Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x00, 0x03, 0xE8, 0x00, 0xFF, 0x2F, 0x00};
        songtool::SongInfo info = songtool::analyse_song(join({header(1, 6, ticks), chunk(track)}));
        ASSERT_EQ(info.tempos.size(), 1u);
        EXPECT_EQ(info.tempos[0].count, count) << ticks;
    }
}

TEST(SongAnalysis, TimesPastTheSignedRangeWrapAsThePlayersDo) {
    // Nine waits of 0x0FFFFFFF ticks come to more than 2^31.
    Bytes track = {0x00, 0x90, 60, 100};
    for (int i = 0; i < 9; ++i)
        track.insert(track.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100});
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    // The player is stopped after a minute, in its first wait.
    songtool::SongInfo info =
        songtool::analyse_song(join({header(1), chunk(track)}), {60ull * 1193182});
    EXPECT_EQ(info.events["note on"], 10);
    EXPECT_FALSE(info.to_its_end);
}

TEST(SongAnalysis, LengthThatWouldWrapTheCursorStopsAtTheChunksEnd) {
    // A system exclusive event of 0xFFF0 bytes 30 bytes into the track: in
    // 16 bits the cursor would come back 16 bytes before it, and the walk
    // would go round until its guard gave up.
    Bytes track(26, 0);
    for (size_t i = 0; i < track.size(); i += 2)
        track[i + 1] = 0xFE; // real-time bytes, no data
    track.insert(track.end(), {0x00, 0xF0, 0x83, 0xFF, 0x70});
    track.insert(track.end(), 40, 0x00);
    Bytes song = join({header(1), chunk(track)});
    try {
        songtool::analyse_song(song);
        ADD_FAILURE() << "a track that runs off its chunk is refused";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("past the end of its chunk"), std::string::npos)
            << e.what();
    }
}

} // namespace
