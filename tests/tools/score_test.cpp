// SPDX-License-Identifier: MIT
// The score compiler: the bytes it writes, a score with every feature read
// back through the analysis, and malformed scores refused at their place.
#include <gtest/gtest.h>

#include <fstream>

#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/song_bytes.h"
#include "tools/analysis/song_info.h"
#include "tools/score/score.h"
#include "tools/song_files/length_text.h"

using namespace songtool;

namespace {

TEST(ScoreCompiler, WritesTheSongFileByteForByte) {
    const char *score = "division 96\n"
                        "tempo 120\n"
                        "bendrange 1\n"
                        "timbre t 1 2 3 4 5 1 6 7 8 1 0 1 1 2 | 0 1 0 15 0 1 0 8 0 0 0 0 0 3\n"
                        "track a voice 3 instrument t\n"
                        "  gate 100 c4/4@100 c4/4 bend +1 bend 0\n";
    // The conductor: title, tempo (500000 us), bend range 1, end.
    Bytes conductor = {0, 0xFF, 0x03, 0,                            //
                       0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,          //
                       0, 0xFF, 0x7F, 6, 0,    0,    0x3F, 0, 3, 1, //
                       0, 0xFF, 0x2F, 0};
    Bytes track = join({{0, 0xFF, 0x03, 1, 'a', 0, 0xFF, 0x04, 1, 't'},
                        // The timbre: voice 3, the modulator's 13 values, the
                        // carrier's, then the two waves.
                        {0, 0xFF, 0x7F, 34, 0, 0, 0x3F, 0, 1, 3,          //
                         1, 2,    3,    4,  5, 1, 6,    7, 8, 1, 0, 1, 1, //
                         0, 1,    0,    15, 0, 1, 0,    8, 0, 0, 0, 0, 0, 2, 3},
                        // A note-off goes before the note-on of the same
                        // tick; the second bend of a tick uses running
                        // status, which a meta event interrupts.
                        {0,  0x93, 60,   100,  //
                         96, 0x83, 60,   0,    //
                         0,  0x93, 60,   100,  //
                         96, 0x83, 60,   0,    //
                         0,  0xE3, 0x7F, 0x7F, //
                         0,  0x00, 0x40,       //
                         0,  0xFF, 0x2F, 0}});
    Bytes expected = join({chunk({0, 1, 0, 2, 0, 96}, "MThd"), chunk(conductor), chunk(track)});
    EXPECT_EQ(compile_score("fixture.score", score), expected);
}

const char *feature_score = R"(# every feature of the format
title "Round trip"
composer "A. Nonymous, 1900"
bank trip.bank
division 96
tempo 125
meter 4/4
bendrange 2
rhythm on
timbre snap 0 1 0 15 15 1 8 8 2 0 0 0 0 3

define fill
  sd/16 sd sd sd
end

track lead voice 0 instrument reed
  mf c4/4 e4/8 g4/8 bend +1 slide 0/8 c5/4 _/4 |
  tempo 150 bendrange 12 bend -12 d4/2@120 bend 0 r/2 |
  rhythm off gate 50 transpose 12 c4/1 |
  rhythm on transpose 0 c4/4 d4 e4 f4 |
track chords voices 1 2 instrument reed
  v96 c4+e4/2 d4+f4/2 | c4/1 | c4+g4/1 |
  repeat 2
    e4/4 g4/4
  end
  |
track kit drums kit sd=snap tune bd=c2
  bd+hh/8 hh sd hh tt=g2/4 $fill | bd/4 r/2. | r/1 | hh/4 hh hh hh | r/1 |
)";

class FeatureScore : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(scratch_path("trip.bank"))
            << "# a bank of one\n"
            << "timbre reed 0 2 1 9 2 1 3 7 20 0 1 0 1 1 | 0 1 0 10 1 1 2 7 2 1 0 1 0 2\n";
        song = compile_score(scratch_path("feature.score"), feature_score);
        info = analyse_song(song);
    }
    std::vector<uint8_t> song;
    SongInfo info;
};

TEST_F(FeatureScore, TracksChannelsAndEvents) {
    ASSERT_EQ(info.track_count, 4);
    EXPECT_EQ(info.format, 1);
    EXPECT_EQ(info.division, 96);
    EXPECT_EQ(info.tracks[0].name, "Round trip (A. Nonymous, 1900)");
    EXPECT_EQ(info.tracks[1].name, "lead");
    EXPECT_EQ(info.tracks[2].name, "chords");
    EXPECT_EQ(info.tracks[3].name, "kit");
    EXPECT_TRUE(info.tracks[0].channels.empty());
    EXPECT_EQ(info.tracks[1].channels, std::set<int>({0}));
    EXPECT_EQ(info.tracks[2].channels, std::set<int>({1, 2}));
    EXPECT_EQ(info.tracks[3].channels, std::set<int>({6, 7, 8, 10}));
    for (const TrackInfo &t : info.tracks)
        EXPECT_EQ(t.events.at("end of track"), 1);
    // A track ends where its score does: the lead's last note is cut short
    // by its gate, and the kit ends on a bar of rest after its last hit.
    EXPECT_EQ(info.tracks[1].end_tick, 4 * 384u);
    EXPECT_EQ(info.tracks[2].end_tick, 4 * 384u);
    EXPECT_EQ(info.tracks[3].end_tick, 5 * 384u);

    // lead 4+1+1+4 notes; chords 4+1+2+4; drums 10+1+4.
    EXPECT_EQ(info.tracks[1].events.at("note on"), 10);
    EXPECT_EQ(info.tracks[2].events.at("note on"), 11);
    EXPECT_EQ(info.tracks[3].events.at("note on"), 15);
    EXPECT_EQ(info.events.at("note off"), info.events.at("note on"));
    // bend +1, the 8 steps of the slide, bend -12, bend 0.
    EXPECT_EQ(info.tracks[1].events.at("pitch bend"), 11);
}

TEST_F(FeatureScore, SettingsLandInTheConductorAtTheirTicks) {
    ASSERT_EQ(info.tempos.size(), 2u);
    EXPECT_EQ(info.tempos[0].tick, 0u);
    EXPECT_EQ(info.tempos[0].value, 480000);
    EXPECT_EQ(info.tempos[0].count, 5970); // 480 ms x 1194 / 96
    EXPECT_EQ(info.tempos[1].tick, 384u);
    EXPECT_EQ(info.tempos[1].value, 400000);
    EXPECT_EQ(info.tempos[1].count, 4975);
    ASSERT_EQ(info.rhythm_modes.size(), 3u);
    EXPECT_EQ(info.rhythm_modes[0].tick, 0u);
    EXPECT_EQ(info.rhythm_modes[0].value, 1);
    EXPECT_EQ(info.rhythm_modes[1].tick, 768u);
    EXPECT_EQ(info.rhythm_modes[1].value, 0);
    EXPECT_EQ(info.rhythm_modes[2].tick, 1152u);
    EXPECT_EQ(info.rhythm_modes[2].value, 1);
    ASSERT_EQ(info.bend_ranges.size(), 2u);
    EXPECT_EQ(info.bend_ranges[1].tick, 384u);
    EXPECT_EQ(info.bend_ranges[1].value, 12);
    for (const SettingInfo &s : info.tempos)
        EXPECT_EQ(s.track, 0);
    for (const SettingInfo &s : info.rhythm_modes)
        EXPECT_EQ(s.track, 0);
}

TEST_F(FeatureScore, TimbresAreSentAgainAfterEveryChangeOfMode) {
    // Each change of mode reloads every slot with its default, so each
    // voice's timbre follows it: melodic voices after both changes, the
    // drum kit only when rhythm mode comes back.
    std::vector<std::tuple<uint32_t, int, std::string>> seen;
    for (const InstrumentInfo &in : info.instruments)
        seen.emplace_back(in.tick, in.voice, in.name);
    std::vector<std::tuple<uint32_t, int, std::string>> expected = {
        {0, 0, "reed"},    {0, 1, "reed"},    {0, 2, "reed"},    {0, 7, "snap"},
        {768, 0, "reed"},  {768, 1, "reed"},  {768, 2, "reed"}, //
        {1152, 0, "reed"}, {1152, 1, "reed"}, {1152, 2, "reed"}, {1152, 7, "snap"}};
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
    // Values in the player's order: modulator, carrier, modulator wave, carrier wave.
    Timbre reed = {0, 2, 1,  9, 2, 1, 3, 7, 20, 0, 1, 0, 1, 0,
                   1, 0, 10, 1, 1, 2, 7, 2, 1,  0, 1, 0, 1, 2};
    EXPECT_EQ(info.instruments[0].timbre, reed);
    Timbre snap = {0, 1, 0, 15, 15, 1, 8, 8, 2, 0, 0, 0, 0, 0,
                   0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0, 3, 0};
    for (const InstrumentInfo &in : info.instruments) {
        if (in.name == "snap") {
            EXPECT_EQ(in.timbre, snap);
        }
    }
}

TEST_F(FeatureScore, DurationFollowsThePlayersTimer) {
    // The end of the kit's closing bar of rest.
    EXPECT_EQ(info.end_tick, 1920u);
    // From the sequencer's start, the first tick at the starting rate, 384
    // ticks at 125 bpm, the rest at 150, and the player notices the end at
    // its next look at the keys, within a millisecond.
    uint64_t clocks = 1243 + 384 * 5970 + (1920 - 384) * 4975;
    EXPECT_GE(info.clocks - info.start_clock, clocks);
    EXPECT_LE(info.clocks - info.start_clock, clocks + 1193 + 20);
    EXPECT_EQ(info.interrupts, 1921u);
    EXPECT_EQ(info.dropped_ticks, 0u);
}

// A slow tempo at a small division asks for ticks longer than the 65536
// clocks the timer waits: the song is written at a multiple of its division
// that the timer can time, and lasts as long as written. A tempo change in
// a track counts as the starting tempo does.
TEST(ScoreCompiler, ASlowTempoIsTimedAtADivisionThePlayerCanWait) {
    const struct {
        const char *head;
        uint16_t division; // as written into the song
        double seconds;    // four quarter notes
    } cases[] = {
        {"division 24\ntempo 20\n", 72, 12},     // 149250 clocks at division 24
        {"division 48\ntempo 22\n", 96, 10.909}, // 67710 at 48
        {"division 24\ntempo 46\n", 24, 5.217},  // 64874: fits as written
        {"division 24\ntempo 120\n", 24, 2},
        {"division 480\ntempo 20\n", 480, 12},
        {"division 24\ntempo 120\ntrack b voice 1\n  tempo 30 r/1\n", 48, 8},
    };
    for (const auto &c : cases) {
        const std::string score = std::string(c.head) + "track a voice 0\n"
                                                        "  c4/4 d4/4 e4/4 f4/4\n";
        SongInfo info = analyse_song(compile_score("slow.score", score));
        EXPECT_EQ(info.division, c.division) << c.head;
        // The player's ticks run 0.069 % long, and its start and end take
        // a few milliseconds.
        EXPECT_NEAR(info.seconds - info.start_seconds, c.seconds * 1.0007, 0.02) << c.head;
    }
}

TEST_F(FeatureScore, CommandLineCompilesAndDescribes) {
    std::string out_path = scratch_path("feature-cli.dat");
    std::ofstream(scratch_path("feature.score")) << feature_score;
    ProgramResult compiled =
        run_program(SONGTOOL_PATH, {"compile", scratch_path("feature.score"), out_path});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    ProgramResult described = run_program(SONGTOOL_PATH, {"info", out_path});
    ASSERT_EQ(described.status, 0) << described.err;
    const std::string &text = described.out;
    EXPECT_NE(text.find("format 1, 4 tracks, division 96"), std::string::npos) << text;
    EXPECT_NE(text.find("\ntitle: Round trip (A. Nonymous, 1900)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("track 3 \"kit\" channels 6 7 8 10"), std::string::npos) << text;
    EXPECT_NE(
        text.find(
            "voice 7 \"snap\": 0 1 0 15 15 1 8 8 2 0 0 0 0 | 0 0 0 0 0 0 0 0 0 0 0 0 0 | 3 0"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("rhythm mode: on at tick 0"), std::string::npos) << text;
    EXPECT_NE(text.find("off at tick 768"), std::string::npos) << text;
    EXPECT_NE(text.find("12 semitones at tick 384"), std::string::npos) << text;
    EXPECT_NE(text.find("150.00 bpm (400000 us a quarter, timer count 4975) at tick 384"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("duration: " + songtool::time_text(info.seconds, 3) + " (1920 ticks"),
              std::string::npos)
        << text;
}

struct Malformed {
    const char *name;
    const char *body; // the lines after a header of three lines
    int line;
    int column;
    const char *message;
};

void PrintTo(const Malformed &c, std::ostream *os) { *os << c.name; }

// Every case starts after this header, so its first line is line 4.
const char *header = "division 480\nmeter 4/4\nbendrange 2\n";

const Malformed malformed[] = {
    {"UnknownNote", "track a voice 0\n  c4/4 h4/4\n", 5, 8, "unknown note 'h4'"},
    {"NoteOutOfRange", "track a voice 0\n  c9/4\n", 5, 3,
     "note 'c9' is MIDI 120; the chip plays MIDI 12 to 107"},
    {"LengthNotWholeTicks", "track a voice 0\n  c4/7\n", 5, 3,
     "length /7 is not a whole number of ticks"},
    {"UnknownLength", "track a voice 0\n  c4/x\n", 5, 3, "unknown length '/x'"},
    {"BarLineOff", "track a voice 0\n  c4/4 d4 |\n", 5, 11,
     "bar line 960 ticks into a bar of 1920"},
    {"ChordWiderThanTrack", "track a voice 0\n  c4+e4/4\n", 5, 3,
     "a chord of 2 notes on a track of 1 voice"},
    {"VelocityZero", "track a voice 0\n  c4/4@0\n", 5, 3, "velocity must be 1 to 127"},
    {"HoldWithoutNote", "track a voice 0\n  r/4 _/4\n", 5, 7, "'_' holds nothing"},
    {"UnknownTimbre", "track a voice 0 instrument nothing\n", 4, 28, "unknown timbre 'nothing'"},
    {"UnknownPhrase", "track a voice 0\n  $nothing\n", 5, 3, "unknown phrase 'nothing'"},
    {"UnknownWord", "track a voice 0\n  c4/4 louder\n", 5, 8, "unknown word 'louder'"},
    {"RepeatWithoutEnd", "track a voice 0\n  repeat 2\n  c4/4\n", 5, 3, "'repeat' has no 'end'"},
    {"EndWithoutRepeat", "track a voice 0\n  c4/4\n  end\n", 6, 3,
     "'end' without 'repeat' or 'define'"},
    {"BendBeyondRange", "track a voice 0\n  bend +3 c4/4\n", 5, 8, "beyond the bend range of 2"},
    {"DrumsWithoutRhythmMode", "track k drums\n  bd/4\n", 5, 3,
     "the drums play only while rhythm mode is on"},
    {"MelodicVoiceOnADrum", "rhythm on\ntrack a voice 7\n  c4/4\n", 6, 3,
     "voice 7 is the snare drum while rhythm mode is on"},
    {"DrumInMelodicTrack", "track a voice 0\n  sd/4\n", 5, 3, "drum 'sd/4' in a melodic track"},
    {"TuneOnASnare", "rhythm on\ntrack k drums tune sd=c4\n", 5, 20,
     "only the bass drum and the tom-tom take a note"},
    {"VoiceTakenTwice", "track a voice 2\ntrack b voice 2\n", 5, 9,
     "voice 2 already belongs to track 'a'"},
    {"TrackWithoutVoice", "track a\n", 4, 1, "a track needs a name"},
    {"SettingUnknown", "tempi 100\n", 4, 1, "unknown setting 'tempi'"},
    {"TempoOutOfRange", "tempo 1000\n", 4, 7, "tempo must be 20 to 400"},
    {"TimbreValueOutOfRange",
     "timbre x 0 16 0 15 0 1 0 8 0 0 0 0 1 0 | 0 1 0 15 0 1 0 8 0 0 0 0 0 0\n", 4, 12,
     "multiple 16 is out of range (0 to 15)"},
    {"TimbreTooShort", "timbre x 0 1 0 15 0 1 0 8 | 0 1 0 15 0 1 0 8 0 0 0 0 0 0\n", 4, 27,
     "the modulator needs 14 values, not 8"},
    {"OneOperatorOnAMelodicVoice",
     "timbre hat 0 1 0 15 15 1 9 9 2 0 0 0 0 0\ntrack a voice 0 instrument hat\n", 5, 28,
     "timbre 'hat' has one operator; voice 0 needs two"},
    {"MissingBank", "bank nowhere.bank\n", 4, 6, "cannot read bank 'nowhere.bank'"},
};

class MalformedScore : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedScore, IsRefusedAtItsLineAndColumn) {
    const Malformed &c = GetParam();
    std::string text = std::string(header) + c.body;
    try {
        compile_score("case.score", text);
        FAIL() << "compiled without an error";
    } catch (const SourceError &e) {
        EXPECT_EQ(e.line, c.line) << e.what();
        EXPECT_EQ(e.column, c.column) << e.what();
        std::string prefix =
            "case.score:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": ";
        EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedScore, ::testing::ValuesIn(malformed),
                         [](const ::testing::TestParamInfo<Malformed> &p) {
                             return std::string(p.param.name);
                         });

// Repeats and phrases nest, so a few lines can ask for more than any song
// holds: such a score is refused at once, at the word that goes too far,
// not after minutes and gigabytes.
TEST(ScoreCompiler, AScoreThatGrowsPastAnySongIsRefused) {
    auto many = [](const std::string &word, int count, const char *joint) {
        std::string text = word;
        for (int i = 1; i < count; ++i)
            text += joint + word;
        return text;
    };
    const struct {
        const char *name;
        std::string body;
        const char *message;
    } cases[] = {
        {"notes", "track a voice 0\n  repeat 999\n  repeat 999\n  c4/8\n  end\n  end\n",
         "the score makes more than 65535 events"},
        {"marks",
         "track a voice 0\n  repeat 999\n  repeat 999\n  repeat 999\n  mf\n  end\n"
         "  end\n  end\n",
         "the score plays more than 4194304 words"},
        {"empty phrase",
         "define p\nend\ntrack a voice 0\n  repeat 999\n  repeat 999\n"
         "  repeat 999\n  $p\n  end\n  end\n  end\n",
         "the score plays more than 4194304 words"},
        {"rests", "track a voice 0\n  repeat 999\n  r/" + many("1", 2300, "+") + "\n  end\n",
         "the track runs past tick 4294967295"},
        {"length", "track a voice 0\n  c4/" + many("1", 2300000, "+") + "\n",
         "a length of more than 4294967295 ticks"},
        {"meter", "track a voice 0 meter 32/" + many("1", 35000, "+") + "\n",
         "a bar of more than 2147483647 ticks"},
    };
    for (const auto &c : cases) {
        try {
            compile_score("case.score", std::string(header) + c.body);
            ADD_FAILURE() << c.name << ": compiled without an error";
        } catch (const SourceError &e) {
            EXPECT_GT(e.line, 3) << c.name << ": " << e.what();
            EXPECT_NE(e.message.find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// A word of megabytes is quoted by its first 40 characters.
TEST(ScoreCompiler, AnOverlongWordIsQuotedByItsBeginning) {
    try {
        compile_score("case.score", "track a voice 0\n  " + std::string(5 << 20, 'q') + "\n");
        ADD_FAILURE() << "compiled without an error";
    } catch (const SourceError &e) {
        EXPECT_EQ(e.message, "unknown word '" + std::string(40, 'q') + "...'");
    }
}

TEST(ScoreCompiler, CommandLineNamesTheFileLineAndColumn) {
    std::string path = scratch_path("bad.score");
    std::ofstream(path) << "division 480\ntrack a voice 0\n  c4/4 h4/4\n";
    ProgramResult result = run_program(SONGTOOL_PATH, {"compile", path, scratch_path("bad.dat")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, path + ":3:8: unknown note 'h4'\n");
}

} // namespace
