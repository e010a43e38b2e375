// SPDX-License-Identifier: MIT
// The analysis of song files made by hand: it lists them as the player reads
// them, and its times and counts are those of the player playing them.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/song_bytes.h"
#include "support/vgm_reader.h"
#include "tools/analysis/song_info.h"

using namespace songtool;

namespace {

const Bytes tempo_500000 = tempo_event(500000);

constexpr uint64_t clock_hz = 1193182;

// The song's own time on the player: from the sequencer's start, the first
// tick at the starting rate and each later one at its tempo's period, the
// end noticed at the player's next look at the keys, within a millisecond.
void expect_played_for(const SongInfo &info, uint64_t tick_clocks) {
    uint64_t played = info.clocks - info.start_clock;
    EXPECT_GE(played, tick_clocks);
    EXPECT_LE(played, tick_clocks + clock_hz / 1000 + 20);
}

TEST(SongInfo, TrackZerosFirstEventPlaysAtTheFirstTickWhateverItsDelta) {
    // Track 0 waits 100 ticks before its tempo event, track 1 plays at 0 and
    // 50. The tempo still comes at the first tick, two port accesses after
    // the starting rate was set; track 0's end keeps its time of 100.
    Bytes t0 = join({{100}, tempo_500000, {0}, end_of_track});
    Bytes t1 = join({{0, 0x90, 60, 100}, {50, 0x80, 60, 0}, {0}, end_of_track});
    SongInfo info = analyse_song(song(96, {t0, t1}));
    ASSERT_EQ(info.tempos.size(), 1u);
    EXPECT_EQ(info.tempos[0].tick, 100u);
    EXPECT_DOUBLE_EQ(info.tempos[0].seconds, double(info.start_clock + 2 + 1243) / clock_hz);
    EXPECT_EQ(info.tempos[0].count, 6218); // 500 ms x 1194 / 96
    EXPECT_EQ(info.end_tick, 100u);
    // The first interrupt at the starting rate, then 100 ticks at the song's.
    expect_played_for(info, 1243u + 100u * 6218u);
    EXPECT_EQ(info.interrupts, 101u);
}

// A note struck again every 60000 ticks until `ticks` have passed.
Bytes notes_for(uint32_t ticks) {
    Bytes track = {0, 0x90, 60, 100};
    for (uint32_t left = ticks; left > 0; left -= std::min(left, 60000u))
        track = join({track, quantity(std::min(left, 60000u)), {0x90, 60, 100}});
    return join({track, {0}, end_of_track});
}

// A song plays to its end within the longest asked for, a day by default,
// in virtual time and in interrupts alike: past four hours at 48 ticks a
// second, and a minute at the fastest rate a score of ours ticks (division
// 960 at 400 beats a minute, every 186 timer clocks).
TEST(SongInfo, TheLimitsFollowTheLongestSongAskedFor) {
    const uint32_t four_hours_on = 48 * (4 * 3600 + 300);
    SongInfo slow = analyse_song(song(24, {join({{0}, tempo_500000, notes_for(four_hours_on)})}));
    EXPECT_TRUE(slow.to_its_end);
    EXPECT_NEAR(slow.seconds, (4 * 3600 + 300) * 1.00069, 1); // ticks 0.069 % long
    const Bytes fast = song(960, {join({{0}, tempo_event(150000), notes_for(6415 * 60)})});
    for (auto [seconds, to_its_end] : {std::pair{70.0, true}, {50.0, false}}) {
        SongInfo info = analyse_song(fast, play_limits_for(seconds));
        EXPECT_EQ(info.to_its_end, to_its_end) << seconds;
    }
}

// Names read from a song reach the terminal without their control
// characters: no clearing of the screen, colours or window title from a
// file, as the status line shows the title.
TEST(SongInfo, NamesAreShownWithoutControlCharacters) {
    auto text_event = [](uint8_t type, const std::string &text) {
        return join(
            {{0, 0xFF, type}, quantity(uint32_t(text.size())), Bytes(text.begin(), text.end())});
    };
    const std::string hostile = "\033[2J\033[31mred\033[0m\033]0;owned\007\x7f\tend";
    Bytes t0 = join({text_event(0x03, hostile), {0}, tempo_500000, {0}, end_of_track});
    Bytes t1 = join({text_event(0x03, hostile), text_event(0x04, hostile), {0}, end_of_track});
    const std::string out = describe_song(analyse_song(song(96, {t0, t1})), "names.dat");
    for (char c : out)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F))
            << "byte " << int(c) << " in\n"
            << out;
    EXPECT_NE(out.find("title: [2J[31mred[0m]0;ownedend\n"), std::string::npos) << out;
    EXPECT_NE(out.find("track 1 \"[2J[31mred[0m]0;ownedend\""), std::string::npos) << out;
}

TEST(SongInfo, TempoChangesTakeEffectFromTheirTick) {
    // 240 ticks at 120 bpm, then 240 at 60 bpm, at division 480.
    Bytes slow = {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}; // 1000000
    Bytes t0 = join({{0}, tempo_500000, {0x81, 0x70}, slow, {0x81, 0x70}, end_of_track});
    SongInfo info = analyse_song(song(480, {t0}));
    ASSERT_EQ(info.tempos.size(), 2u);
    EXPECT_EQ(info.tempos[1].count, 2487); // 1000 ms x 1194 / 480
    expect_played_for(info, 1243u + 240u * 1243u + 240u * 2487u);
    // 240 periods after the first tempo, which set the timer again three port
    // accesses into the first tick.
    EXPECT_DOUBLE_EQ(info.tempos[1].seconds - info.tempos[0].seconds,
                     (3 + 240.0 * 1243) / clock_hz);
}

TEST(SongInfo, DivisionZeroRunsAtTheStandardPeriod) {
    Bytes t0 = join({{0}, tempo_500000, {10}, end_of_track});
    SongInfo info = analyse_song(song(0, {t0}));
    EXPECT_EQ(info.tempos[0].count, 0);
    expect_played_for(info, 1243u + 10u * 65536u);
}

// A rest longer than the clock driver's 16-bit countdown, which the player
// waits in parts: the analysis times it as the player plays it.
struct LongRest {
    const char *name;
    uint16_t division;
    uint32_t tempo; // microseconds a quarter
    uint32_t rest;  // ticks
};

void PrintTo(const LongRest &c, std::ostream *os) { *os << c.name; }

class SongWithALongRest : public ::testing::TestWithParam<LongRest> {};

TEST_P(SongWithALongRest, LastsAsLongAsThePlayersCaptureOfIt) {
    const LongRest &c = GetParam();
    Bytes bytes = song(c.division, {join({{0},
                                          tempo_event(c.tempo),
                                          {0, 0x90, 60, 100},
                                          quantity(c.rest),
                                          {0x80, 60, 0, 0},
                                          end_of_track})});
    SongInfo info = analyse_song(bytes);
    EXPECT_EQ(info.longest_wait, c.rest);
    EXPECT_EQ(info.interrupts, c.rest + 1u);

    std::string path = scratch_path(std::string(c.name) + ".dat"),
                capture = scratch_path(std::string(c.name) + ".vgm");
    write_file(path, bytes);
    ProgramResult run = run_program(TUNBOX_PATH, {path}, {{"TUNBOX_OUTPUT", "vgm:" + capture}});
    ASSERT_EQ(run.status, 0) << run.err;
    VgmFile vgm = read_vgm(capture);
    ASSERT_TRUE(vgm.valid) << vgm.error;
    EXPECT_NEAR(vgm.total_samples / 44100.0, info.seconds, 0.001);
    EXPECT_EQ(vgm.writes.size(), info.register_writes);
}

INSTANTIATE_TEST_SUITE_P(
    Rests, SongWithALongRest,
    ::testing::Values(LongRest{"OneCountdown", 480, 500000, 65536},         // 68.3 s
                      LongRest{"JustPastOneCountdown", 480, 500000, 65566}, // in 16 bits, 30 ticks
                      LongRest{"SeventyThousand", 96, 500000, 70000},       // 364.8 s
                      LongRest{"ThreeParts", 96, 2000000, 150000},          // 52 minutes
                      LongRest{"StandardPeriod", 0, 500000, 70000}),        // 64 minutes
    [](const ::testing::TestParamInfo<LongRest> &p) { return std::string(p.param.name); });

TEST(SongInfo, EventsByKindWithRunningStatusAndSkippedOnes) {
    Bytes t0 = join({{0, 0xF0, 2, 1, 2},                      // system exclusive
                     {0, 0xFF, 0x7F, 6, 0, 0, 0x41, 0, 2, 1}, // another maker
                     {0, 0xFF, 0x7F, 6, 0, 0, 0x3F, 0, 9, 1}, // an unknown sub-type
                     {0, 0xFF, 0x7F, 6, 0, 0, 0x3F, 0, 2, 1}, // rhythm mode on
                     {0, 0xFF, 0x01, 2, 'h', 'i'},            // a text
                     {0, 0x9B, 60, 100},                      // channel 11
                     {0, 0x92, 60, 100},
                     {0, 62, 100}, // running status
                     {0, 0xC2, 5},
                     {0, 0xB2, 7, 100},
                     {0, 0xD2, 90}, //
                     {0, 0xA2, 60, 80},
                     {0, 0xE2, 0, 0x40},
                     {0},
                     end_of_track});
    SongInfo info = analyse_song(song(480, {t0}));
    const std::map<std::string, int> expected = {
        {"system exclusive", 1}, {"other sequencer-specific", 2},
        {"rhythm mode", 1},      {"other meta", 1},
        {"note on", 3},          {"program change", 1},
        {"control change", 1},   {"channel pressure", 1},
        {"key pressure", 1},     {"pitch bend", 1},
        {"end of track", 1}};
    EXPECT_EQ(info.events, expected);
    EXPECT_EQ(info.tracks[0].channels, std::set<int>({2, 11}));
    ASSERT_EQ(info.rhythm_modes.size(), 1u);
    EXPECT_EQ(info.rhythm_modes[0].value, 1);
}

TEST(SongInfo, CountsTheTicksDroppedWhenATickRunsPastTheNext) {
    // A switch into rhythm mode takes 185 chip writes, about 8000 timer
    // clocks: six ticks of 1243 come while it runs, of which the next
    // event, one tick on, needs one; the clock driver drops the other five.
    Bytes t0 = join({{0},
                     tempo_500000,
                     {0, 0xFF, 0x7F, 6, 0, 0, 0x3F, 0, 2, 1},
                     {1, 0x90, 60, 100},
                     {100, 0x80, 60, 0},
                     {0},
                     end_of_track});
    EXPECT_EQ(analyse_song(song(480, {t0})).dropped_ticks, 5u);
    t0[17] = 20; // the note 20 ticks after the switch
    EXPECT_EQ(analyse_song(song(480, {t0})).dropped_ticks, 0u);
}

struct BadFile {
    const char *name;
    Bytes bytes;
    const char *message;
};

void PrintTo(const BadFile &c, std::ostream *os) { *os << c.name; }

class UnreadableSong : public ::testing::TestWithParam<BadFile> {};

TEST_P(UnreadableSong, IsRefused) {
    try {
        analyse_song(GetParam().bytes);
        FAIL() << "analysed";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableSong,
    ::testing::Values(BadFile{"TooShort", {'M', 'T', 'h', 'd', 0, 0}, "too short"},
                      BadFile{"NoTracks", song(480, {}), "1 to 16 tracks, not 0"},
                      BadFile{"TrackWithoutEnd", song(480, {{0, 0x90, 60, 100}}),
                              "runs past the end of its chunk"},
                      BadFile{"ChunkPastTheEnd",
                              Bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0xE0, 'M', 'T',
                                     'r', 'k', 0}),
                              "too short for its header and chunks"},
                      BadFile{"TooLarge", Bytes(65536, 0), "at most 65535"}),
    [](const ::testing::TestParamInfo<BadFile> &p) { return std::string(p.param.name); });

TEST(SongInfo, CommandLineRefusesWhatItCannotRead) {
    ProgramResult missing = run_program(SONGTOOL_PATH, {"info", scratch_path("no-such.dat")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no-such.dat"), std::string::npos) << missing.err;
}

} // namespace
