// The song tools' analysis (songtool info) on song files that carry status
// bytes the player reads as events without data: the system common and
// real-time bytes, and a data byte where a track's first status belongs. It
// walks them as the player does, without reading outside its tables.
#include <gtest/gtest.h>

#include "player/song_files.h"
#include "tools/song_info.h"

namespace {

struct OddStatus {
    const char *name;
    Bytes events;      // before a note on voice 0 and the end of track
    int other_events;  // events the player takes as having no data
};

void PrintTo(const OddStatus &c, std::ostream *os) { *os << c.name; }

class SongAnalysisOddStatus : public testing::TestWithParam<OddStatus> {};

TEST_P(SongAnalysisOddStatus, IsWalkedAsThePlayerWalksIt) {
    Bytes track = join({GetParam().events, {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});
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

} // namespace
