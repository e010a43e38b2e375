// SPDX-License-Identifier: MIT
// How the tools write times, counts and an export's progress.
#include <gtest/gtest.h>

#include "tools/analysis/progress.h"
#include "tools/song_files/counted.h"
#include "tools/song_files/length_text.h"

namespace {

TEST(TextFormats, TimesHaveOneFormat) {
    struct Case {
        double seconds;
        int decimals;
        const char *text;
    } cases[] = {
        {0, 1, "0:00.0"},       {3.45, 1, "0:03.5"},      {59.96, 1, "1:00.0"},
        {123.4, 1, "2:03.4"},   {3723.5, 1, "1:02:03.5"}, {3.03, 3, "0:03.030"},
        {86400, 0, "24:00:00"}, {-1, 1, "0:00.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(songtool::time_text(c.seconds, c.decimals), c.text) << c.seconds;
}

TEST(TextFormats, OneTakesTheSingular) {
    EXPECT_EQ(songtool::counted(1, "instrument"), "1 instrument");
    EXPECT_EQ(songtool::counted(0, "track"), "0 tracks");
    EXPECT_EQ(songtool::counted(2, "timer interrupt"), "2 timer interrupts");
}

TEST(TextFormats, ProgressShowsTheShareTheTimeDoneAndTheTimeLeft) {
    EXPECT_EQ(songtool::progress_line(0, 51, 0),
              "[..............................]   0% 0:00.0 of 0:51.0");
    // Half the song in 2 s of the export: as long again to go.
    EXPECT_EQ(songtool::progress_line(25.5, 51, 2),
              "[###############...............]  50% 0:25.5 of 0:51.0, 0:02.0 left");
    EXPECT_EQ(songtool::progress_line(60, 51, 4),
              "[##############################] 100% 0:51.0 of 0:51.0, 0:00.0 left");
    EXPECT_EQ(songtool::progress_line(12.3, 0, 1), "0:12.3 done");
}

} // namespace
