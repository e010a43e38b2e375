// SPDX-License-Identifier: MIT
// Reading the notes back from the player's VGM capture: chords spread over
// voices, a bend of a held note, drums in rhythm mode, and the report of
// `songtool notes`.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "tools/analysis/capture_notes.h"
#include "tools/analysis/render.h"
#include "tools/score/score.h"

using namespace songtool;

namespace {

// Two voices and the drums at 120 quarters a minute: a chord, a note bent
// up a semitone while held, and a bass drum, a snare drum and a tom-tom.
const char *fixture = R"(tempo 120
bendrange 2
rhythm on
timbre tone 0 1 0 15 0 1 0 8 20 0 0 0 1 0 | 0 1 0 15 0 1 0 8 0 0 0 0 0 0
track pair voices 0 1 instrument tone
  gate 50 c4+e4/4 g4/4 slide +1/4 _/4 r/4
track kit drums
  bd/4 sd/4 tt=g2/4 r/4
)";

class CaptureFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        song = scratch_path("capture.dat");
        write_file(song, compile_score("capture.score", fixture));
        capture = capture_notes(render_to_memory(song, "vgm", TUNBOX_PATH));
    }
    std::string song;
    CaptureNotes capture;
};

TEST_F(CaptureFixture, NotesWithTheirVoicesPitchesAndTimes) {
    struct Expected {
        int voice;
        double start, end, pitch;
        bool drum;
    };
    // A quarter is half a second (the snare drum's pitch is not its own). The
    // melodic notes sound for half their length; the drums are struck at
    // once, held for half theirs. The held g4 sounds on through its first
    // quarter and half its hold. The notes of the first tick sound only
    // after its writes, the rhythm switch among them: some 8 ms late.
    const Expected expected[] = {
        {0, 0.00, 0.25, 60, false}, {1, 0.00, 0.25, 64, false}, {6, 0.00, 0.25, 36, true},
        {0, 0.50, 1.25, 67, false}, {7, 0.50, 0.75, -1, true},  {8, 1.00, 1.25, 43, true},
    };
    ASSERT_EQ(capture.notes.size(), std::size(expected));
    // The song's start, from the g4 of its second beat.
    double lead = capture.notes[3].start - 0.5;
    EXPECT_LT(lead, 0.05);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const SoundingNote &note = capture.notes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(note.voice, expected[i].voice);
        EXPECT_EQ(note.drum, expected[i].drum);
        double late = expected[i].start == 0 ? 0.010 : 0.0;
        EXPECT_GE(note.start - lead, expected[i].start - 0.002);
        EXPECT_LE(note.start - lead, expected[i].start + late + 0.002);
        EXPECT_NEAR(note.end - lead, expected[i].end, 0.002);
        if (expected[i].pitch > 0) {
            EXPECT_NEAR(note.pitch, expected[i].pitch, 0.05);
        }
    }
}

TEST_F(CaptureFixture, BendOfAHeldNoteIsAChangeNotANewNote) {
    // The slide runs over the fourth quarter, 1.0 to 1.5 s, on both voices
    // of the track: the g4 is held until 1.25 s, the e4 long released.
    double lead = capture.notes[3].start - 0.5;
    std::vector<PitchChange> held;
    for (const PitchChange &change : capture.changes) {
        EXPECT_GE(change.time - lead, 1.0);
        EXPECT_LE(change.time - lead, 1.501);
        EXPECT_EQ(change.keyed, change.voice == 0 && change.time - lead < 1.2)
            << change.time - lead;
        if (change.voice == 0) held.push_back(change);
    }
    ASSERT_GE(held.size(), 4u);
    EXPECT_NEAR(held.front().from, 67, 0.05);
    EXPECT_NEAR(held.back().to, 68, 0.05);
}

TEST_F(CaptureFixture, SongtoolNotesListsEachTrackAtEveryStep) {
    ProgramResult result = run_program(SONGTOOL_PATH, {"notes", song, "--every", "480"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "   tick | pair | kit\n"
                          "      0 | C4 E4 | bd\n"
                          "    480 | G4 | sd\n"
                          "    960 | G4~ | tt\n"
                          "   1440 | - | -\n");
    // At the step of an eighth, the bend shows where it has got to.
    result = run_program(SONGTOOL_PATH, {"notes", song, "--every", "120"});
    EXPECT_NE(result.out.find("\n   1080 | G4+24~ | -\n"), std::string::npos) << result.out;
}

TEST(KeyName, NamesAndCents) {
    EXPECT_EQ(key_name(60), "C4");
    EXPECT_EQ(key_name(61.3), "C#4+30");
    EXPECT_EQ(key_name(70.6), "B4-40");
    EXPECT_EQ(key_name(21), "A0");
}

} // namespace
