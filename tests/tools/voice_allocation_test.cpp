// SPDX-License-Identifier: MIT
// The voice allocation's policy: free voices first, holding the timbre where
// one can; when all sound, the quietest and oldest note goes, never the
// highest or the lowest while another can; drums of rhythm mode.
#include <gtest/gtest.h>

#include "tools/midi_import/voice_allocation.h"

namespace {

using songtool::allocate_voices;
using songtool::AllocationCounts;
using songtool::VoicePlacement;
using songtool::VoiceRequest;

VoiceRequest note(double on, double off, int key, double db = 0, int timbre = 0) {
    VoiceRequest r;
    r.on = on;
    r.off = r.key_off = off;
    r.key = key;
    r.loudness_db = db;
    r.choices.push_back({-1, timbre});
    return r;
}

VoiceRequest drum(double on, int voice) {
    VoiceRequest r;
    r.on = on;
    r.off = r.key_off = on + 0.2;
    r.melodic = false;
    r.steals = false;
    r.choices.push_back({voice, -1});
    return r;
}

TEST(VoiceAllocation, AFreeVoiceThatHoldsTheTimbreIsTakenFirst) {
    // Voice 0 plays timbre 1, voice 1 timbre 2; both free again, a note of
    // timbre 2 takes voice 1 though voice 0 has been free longer.
    std::vector<VoiceRequest> rs = {note(0, 1, 60, 0, 1), note(0, 2, 64, 0, 2),
                                    note(3, 4, 67, 0, 2)};
    AllocationCounts counts;
    std::vector<VoicePlacement> p = allocate_voices(rs, false, counts);
    EXPECT_EQ(p[0].voice, 0);
    EXPECT_EQ(p[1].voice, 1);
    EXPECT_EQ(p[2].voice, 1);
    EXPECT_EQ(counts.placed, 3);
}

struct Crowd {
    const char *name;
    std::vector<double> loudness; // of nine sounding notes, keys 50, 52, ... 66
    double new_db;
    int new_key;
    int goes; // the index of the note that goes (9: the new one)
};

void PrintTo(const Crowd &c, std::ostream *os) { *os << c.name; }

class FullVoices : public ::testing::TestWithParam<Crowd> {};

TEST_P(FullVoices, TheQuietestAndOldestGoesButNotTheOuterNotes) {
    const Crowd &c = GetParam();
    std::vector<VoiceRequest> rs;
    for (int i = 0; i < 9; ++i)
        rs.push_back(note(i * 0.01, 10, 50 + 2 * i, c.loudness[static_cast<size_t>(i)]));
    rs.push_back(note(1, 2, c.new_key, c.new_db));
    AllocationCounts counts;
    std::vector<VoicePlacement> p = allocate_voices(rs, false, counts);
    for (int i = 0; i < 10; ++i) {
        const bool gone = i == 9 ? p[9].voice < 0 : p[static_cast<size_t>(i)].shortened;
        EXPECT_EQ(gone, i == c.goes) << "note " << i;
    }
    EXPECT_EQ(counts.dropped + counts.shortened, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullVoices,
                         ::testing::Values(
                             // All alike: the oldest inner note (the first is the bass).
                             Crowd{"OldestInner", {-6, -6, -6, -6, -6, -6, -6, -6, -6}, -6, 58, 1},
                             // The quietest goes even when younger.
                             Crowd{"Quietest", {-6, -6, -6, -6, -6, -20, -6, -6, -6}, -6, 58, 5},
                             // The quietest is the bass: the next quietest goes instead.
                             Crowd{"BassKept", {-30, -6, -6, -6, -12, -6, -6, -6, -6}, -6, 58, 4},
                             // The top note is kept though it is the quietest.
                             Crowd{"TopKept", {-6, -6, -6, -6, -6, -6, -6, -12, -30}, -6, 58, 7},
                             // A new note much quieter than all is the one dropped.
                             Crowd{"NewQuietest", {-6, -6, -6, -6, -6, -6, -6, -6, -6}, -30, 59, 9},
                             // A new note above them all is the melody now and keeps its place.
                             Crowd{"NewTopNote", {-6, -6, -6, -6, -6, -6, -6, -6, -6}, -30, 90, 1}),
                         [](const ::testing::TestParamInfo<Crowd> &p) {
                             return std::string(p.param.name);
                         });

TEST(VoiceAllocation, ANoteWhoseVoiceHoldsTheTimbreGoesBeforeQuieterOnesThatWouldNeedALoad) {
    // Nine notes of timbre 1, but the fifth of timbre 2 and 4 dB louder than
    // the rest: a new, louder note of timbre 2 takes that voice, as no timbre
    // need be loaded there; at 8 dB louder the fifth keeps it.
    for (auto [louder, taken] : {std::pair{4.0, true}, std::pair{8.0, false}}) {
        std::vector<VoiceRequest> rs;
        for (int i = 0; i < 9; ++i)
            rs.push_back(
                note(i * 0.01, 10, 50 + 2 * i, i == 4 ? -10 + louder : -10, i == 4 ? 2 : 1));
        rs.push_back(note(1, 2, 59, -4, 2));
        AllocationCounts counts;
        std::vector<VoicePlacement> p = allocate_voices(rs, false, counts);
        EXPECT_EQ(p[4].shortened, taken) << louder;
        ASSERT_GE(p[9].voice, 0);
        EXPECT_EQ(p[9].voice == p[4].voice, taken) << louder;
    }
}

TEST(VoiceAllocation, KeptTimbresMakeANoteOfTheSameTimbreGiveWayInsteadOfALoad) {
    // Nine voices struck at once with timbres 1 to 9, the first held; at 1 s
    // a note of timbre 1 finds free voices of other timbres. Loading one is
    // the default; with timbres kept it takes the first voice, shortening its
    // note, unless the free voices' timbres have been out of use for longer
    // than the time kept.
    for (auto [hold, takes_first] :
         {std::pair{0.0, false}, std::pair{2.0, true}, std::pair{0.5, false}}) {
        std::vector<VoiceRequest> rs;
        for (int i = 0; i < 9; ++i)
            rs.push_back(note(0, i == 0 ? 5 : 0.2, 50 + 2 * i, -6, 1 + i));
        rs.push_back(note(1, 2, 70, -6, 1));
        AllocationCounts counts;
        std::vector<VoicePlacement> p = allocate_voices(rs, false, counts, {hold});
        EXPECT_EQ(p[9].voice == p[0].voice, takes_first) << hold;
        EXPECT_EQ(p[0].shortened, takes_first) << hold;
        EXPECT_EQ(counts.placed, 10) << hold;
    }
}

TEST(VoiceAllocation, NotesStartingTogetherPastTheVoicesAreDropped) {
    std::vector<VoiceRequest> rs;
    for (int i = 0; i < 8; ++i)
        rs.push_back(note(0, 1, 60 + i));
    AllocationCounts counts;
    std::vector<VoicePlacement> p = allocate_voices(rs, true, counts); // six melodic voices
    EXPECT_EQ(counts.placed, 6);
    EXPECT_EQ(counts.dropped, 2);
    EXPECT_EQ(counts.shortened, 0);
    EXPECT_GE(p[0].voice, 0); // the bass
    EXPECT_GE(p[7].voice, 0); // the top
}

TEST(VoiceAllocation, DrumsStrikeAgainMergeAtOnceAndPlayOnlyInRhythmMode) {
    std::vector<VoiceRequest> rs = {drum(0, 6), drum(0.1, 6), drum(0.1, 6), drum(0.1, 7)};
    AllocationCounts counts;
    std::vector<VoicePlacement> p = allocate_voices(rs, true, counts);
    EXPECT_EQ(p[0].voice, 6);
    EXPECT_DOUBLE_EQ(p[0].off, 0.1); // the next stroke ends it
    EXPECT_FALSE(p[0].shortened);
    EXPECT_EQ(p[1].voice, 6);
    EXPECT_TRUE(p[2].merged);
    EXPECT_EQ(p[3].voice, 7);
    EXPECT_EQ(counts.merged, 1);
    EXPECT_EQ(counts.placed, 4);

    AllocationCounts melodic;
    std::vector<VoicePlacement> none = allocate_voices(rs, false, melodic);
    EXPECT_EQ(melodic.dropped, 4);
    EXPECT_EQ(none[0].voice, -1);
}

TEST(VoiceAllocation, PercussionOnMelodicVoicesTakesOnlyFreeOnesInRhythmMode) {
    std::vector<VoiceRequest> rs;
    for (int i = 0; i < 6; ++i)
        rs.push_back(note(0, 2, 60 + i));
    VoiceRequest tom = note(1, 1.2, 45, 0, 5);
    tom.melodic = false;
    tom.steals = false;
    tom.choices.push_back({8, -1}); // then the tom-tom
    rs.push_back(tom);
    rs.push_back(tom); // struck again at once: the tom-tom's stroke sounds it
    AllocationCounts counts;
    std::vector<VoicePlacement> p = allocate_voices(rs, true, counts);
    EXPECT_EQ(p[6].voice, 8);
    EXPECT_TRUE(p[7].merged);
    EXPECT_EQ(counts.shortened, 0);
}

TEST(VoiceAllocation, ANoteDroppedAsItBeginsTakesTheNotesMergedIntoItsStroke) {
    // Eight loud notes sound; a quiet key struck twice at once takes the last
    // voice in one stroke, and a loud note half a millisecond later takes
    // that voice from it: both strokes of the quiet key are dropped.
    std::vector<VoiceRequest> rs;
    for (int i = 0; i < 8; ++i)
        rs.push_back(note(0, 10, 50 + 2 * i, -6));
    rs.push_back(note(1, 2, 57, -30));
    rs.push_back(note(1, 2, 57, -30));
    rs.push_back(note(1.0005, 2, 59, -6));
    AllocationCounts counts;
    std::vector<VoicePlacement> p = allocate_voices(rs, false, counts);
    EXPECT_EQ(p[8].voice, -1);
    EXPECT_EQ(p[9].voice, -1);
    EXPECT_FALSE(p[9].merged);
    EXPECT_EQ(p[10].voice, 8);
    EXPECT_EQ(counts.placed, 9);
    EXPECT_EQ(counts.dropped, 2);
    EXPECT_EQ(counts.merged, 0);
    EXPECT_EQ(counts.shortened, 0);
}

} // namespace
