// SPDX-License-Identifier: MIT
// The thirteen songs: each score compiles to exactly its committed file,
// each file is what the menu needs, and each plays to its end through the
// real player: at the loudness of the set, under the peak limit, ending on
// its tonic chord without a bend, and in silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "player/player_texts.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/vgm_reader.h"
#include "tools/analysis/capture_notes.h"
#include "tools/analysis/loudness.h"
#include "tools/analysis/song_info.h"
#include "tools/score/score.h"

using namespace songtool;

namespace {

// Every song's integrated loudness lies within a unit of this, and no peak
// goes over the limit.
constexpr double target_loudness = -23.0; // LUFS
constexpr double loudness_window = 1.0;   // LU
constexpr double peak_limit = -1.0;       // dBFS

// What the player writes to standard output when a song plays to its end.
const std::string played_to_end = std::string(playing_text) + played_to_end_text;

std::string song_name(int number) {
    char name[16];
    snprintf(name, sizeof name, "form-%02d", number);
    return name;
}

std::string song_path(int number, const char *ending) {
    return std::string(SONGS_DIR) + "/" + song_name(number) + ending;
}

// One play of a song through the player, into a WAV file and a VGM capture
// at once. Each song is played once in a test process and shared by its
// tests: under the sanitizers a play takes seconds.
struct Played {
    ProgramResult run;
    SongInfo info;
    Render render;
    CaptureNotes capture;
    std::vector<ChipWrite> writes; // of the capture
};

const Played &played(int number) {
    static std::map<int, Played> plays;
    auto found = plays.find(number);
    if (found != plays.end()) return found->second;
    Played &play = plays[number];
    std::string wav = scratch_path(song_name(number) + ".wav");
    std::string vgm = scratch_path(song_name(number) + ".vgm");
    play.info = analyse_song(read_file(song_path(number, ".dat")));
    play.run = run_program(TUNBOX_PATH, {song_path(number, ".dat")},
                           {{"TUNBOX_OUTPUT", "wav:" + wav + ",vgm:" + vgm}});
    play.render = read_render(wav);
    std::vector<uint8_t> capture = read_file(vgm);
    play.capture = capture_notes(capture);
    double seconds = 0;
    play.writes = read_capture(capture, seconds);
    std::remove(wav.c_str());
    std::remove(vgm.c_str());
    return play;
}

// The chord each song ends on: its tonic (a pitch class, C = 0), major or
// minor, and the seventh that the score adds to it, if any (semitones over
// the tonic).
struct Ending {
    int tonic;
    bool minor;
    int seventh = 0;
};
const std::map<int, Ending> endings = {
    {1, {0, false}},  // C major
    {2, {2, false}},  // D major, the last round a tone up
    {3, {5, false}},  // F major
    {4, {2, false}},  // D major, the last round a tone up
    {5, {11, true}},  // B minor
    {6, {9, false}},  // A major
    {7, {3, false}},  // E-flat major, the second round a semitone up
    {8, {9, true}},   // A minor
    {9, {2, false}},  // D major
    {10, {2, false}}, // D major, the last round a tone up
    {11, {2, false}}, // D major
    {12, {4, true}},  // E minor
    {13, {0, false}}, // C major
};

class Song : public ::testing::TestWithParam<int> {
  protected:
    const Played &play() const { return played(GetParam()); }
};

TEST_P(Song, ScoreCompilesToTheCommittedFile) {
    std::vector<uint8_t> compiled = compile_score_file(song_path(GetParam(), ".score"));
    EXPECT_TRUE(compiled == read_file(song_path(GetParam(), ".dat")))
        << song_name(GetParam())
        << ".dat is not what its score compiles to; rebuild it with `ninja songs`";
}

TEST_P(Song, LastsLongEnoughWithSeveralVoicesAndATempoChange) {
    const SongInfo &song = play().info;
    EXPECT_GE(song.seconds, 45.0);
    EXPECT_GE(song.tempos.size(), 2u);
    std::set<int> voices;
    for (const TrackInfo &t : song.tracks)
        voices.insert(t.channels.begin(), t.channels.end());
    EXPECT_GE(voices.size(), 4u);
    for (int voice : voices)
        EXPECT_LE(voice, 10);
    // Every tick's chip writes finish before the next event is due, so the
    // player keeps the song's time.
    EXPECT_EQ(song.dropped_ticks, 0u);
}

TEST_P(Song, PlaysToItsEndThroughThePlayerForAsLongAsTheAnalysisSays) {
    const Played &p = play();
    EXPECT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.run.out, played_to_end);
    EXPECT_EQ(p.run.err, "");
    // The analysis plays the song with the player itself: the outputs, from
    // the player's start-up to its end, are as long to the millisecond, and
    // the capture holds every register write that it counted.
    EXPECT_NEAR(p.capture.seconds, p.info.seconds, 0.001);
    EXPECT_EQ(p.writes.size(), p.info.register_writes);
    ASSERT_GT(p.render.rate, 0u);
    EXPECT_NEAR(double(p.render.samples.size()) / p.render.rate, p.info.seconds, 0.001);
}

TEST_P(Song, IsAsLoudAsTheOthersAndNeverClips) {
    Loudness loudness = measure_loudness(play().render);
    EXPECT_NEAR(loudness.integrated, target_loudness, loudness_window)
        << describe_loudness(loudness);
    EXPECT_LE(loudness.true_peak, peak_limit) << describe_loudness(loudness);
}

TEST_P(Song, EndsInSilenceWithEveryNoteReleased) {
    const Played &p = play();
    double end = double(p.render.samples.size()) / p.render.rate;
    EXPECT_LT(rms_level(p.render, end - 0.050, end), -60.0);
    // Every note has its key-off, a second or more before the end: the
    // release rings out within the song.
    for (const SoundingNote &note : p.capture.notes)
        EXPECT_LE(note.end, p.capture.seconds - 1.0)
            << "voice " << note.voice << " " << key_name(note.pitch) << " from " << note.start
            << " s";
}

TEST_P(Song, NoVoiceBendsInTheLastTwoSeconds) {
    const Played &p = play();
    for (const PitchChange &change : p.capture.changes)
        EXPECT_LT(change.time, p.capture.seconds - 2.0)
            << "voice " << change.voice << " " << key_name(change.from) << " to "
            << key_name(change.to) << " at " << change.time << " s of " << p.capture.seconds;
}

// The last time that the sound, over 50 ms, is at -60 dB or louder.
double sound_falls_silent(const Render &render) {
    double t = double(render.samples.size()) / render.rate - 0.050;
    while (t > 0 && rms_level(render, t, t + 0.050) < -60.0)
        t -= 0.010;
    return t + 0.050;
}

TEST_P(Song, TheLastChordRingsOutAndTheFileEndsSoonAfter) {
    const Played &p = play();
    double last_off = 0;
    for (const SoundingNote &note : p.capture.notes)
        if (!note.drum) last_off = std::max(last_off, note.end);
    const double silent = sound_falls_silent(p.render);
    const double end = double(p.render.samples.size()) / p.render.rate;
    // Released as its instruments release, not lifted off; then no long
    // silence before the next song.
    EXPECT_GE(silent - last_off, 1.0)
        << "the last key-off at " << last_off << " s, silent at " << silent << " s";
    EXPECT_LE(end - silent, 2.0) << "silent at " << silent << " s of " << end;
}

// A struck or plucked timbre, read from its carrier's registers: a fast
// attack, and no sustain (a sustain level of 15 or a falling envelope).
bool struck(const uint8_t registers[256], int channel) {
    static const int first_slot[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    const int carrier = first_slot[channel] + 3;
    const bool fast_attack = (registers[0x60 + carrier] >> 4) >= 13;
    const bool sustains =
        (registers[0x20 + carrier] & 0x20) != 0 && (registers[0x80 + carrier] >> 4) != 15;
    return fast_attack && !sustains;
}

TEST_P(Song, StruckAndPluckedTimbresDoNotBend) {
    const Played &p = play();
    uint8_t registers[256] = {};
    size_t next_write = 0;
    double last_told[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1}; // one failure for each glide
    for (const PitchChange &change : p.capture.changes) {
        // The registers as they stand just before the change's writes.
        while (next_write < p.writes.size() &&
               double(p.writes[next_write].sample) / vgm_sample_rate < change.time - 0.0005) {
            registers[p.writes[next_write].reg] = p.writes[next_write].value;
            ++next_write;
        }
        if (!struck(registers, change.voice)) continue;
        if (change.time > last_told[change.voice] + 0.25)
            ADD_FAILURE() << "a struck or plucked timbre bends: voice " << change.voice << " "
                          << key_name(change.from) << " to " << key_name(change.to) << " at "
                          << change.time << " s";
        last_told[change.voice] = change.time;
    }
}

TEST_P(Song, EndsOnItsTonicChord) {
    const Ending &ending = endings.at(GetParam());
    const std::vector<SoundingNote> &notes = play().capture.notes;
    // The last chord as heard: the melodic notes sounding a second before
    // the last key-off, or when the last note starts if that is later. A
    // short note struck with a held final chord has died away by then and
    // does not hold the chord up.
    double last_start = 0, last_off = 0;
    for (const SoundingNote &note : notes) {
        if (note.drum) continue;
        last_start = std::max(last_start, note.start);
        last_off = std::max(last_off, note.end);
    }
    const double heard_at = std::max(last_start, last_off - 1.0) + 0.005;
    std::set<int> classes;
    double lowest = 200;
    std::string heard;
    for (const SoundingNote &note : notes) {
        if (note.drum || note.start > heard_at || note.end <= heard_at) continue;
        int key = static_cast<int>(std::lround(note.pitch));
        classes.insert(key % 12);
        lowest = std::min(lowest, note.pitch);
        heard += " " + key_name(note.pitch);
    }
    std::set<int> allowed = {ending.tonic, (ending.tonic + (ending.minor ? 3 : 4)) % 12,
                             (ending.tonic + 7) % 12};
    if (ending.seventh) allowed.insert((ending.tonic + ending.seventh) % 12);
    for (int c : classes)
        EXPECT_TRUE(allowed.count(c)) << "pitch class " << c << " in" << heard;
    EXPECT_TRUE(classes.count(ending.tonic)) << heard;
    EXPECT_EQ(static_cast<int>(std::lround(lowest)) % 12, ending.tonic) << "the bass of" << heard;
}

INSTANTIATE_TEST_SUITE_P(All, Song, ::testing::Range(1, 14),
                         [](const ::testing::TestParamInfo<int> &p) {
                             std::string name = song_name(p.param);
                             return "form" + name.substr(5);
                         });

// Most songs bend a note, each on a timbre that can (a wind, a bowed
// string, a voice): a song of struck and plucked timbres alone does not.
TEST(Songs, AtLeastEightUseRhythmModeWithDrumsAndEightBend) {
    int with_drums = 0, bending = 0;
    for (int number = 1; number <= 13; ++number) {
        SongInfo song = analyse_song(read_file(song_path(number, ".dat")));
        if (song.events.count("pitch bend") && song.events.at("pitch bend") > 0) ++bending;
        bool rhythm = !song.rhythm_modes.empty() && song.rhythm_modes[0].value != 0;
        bool drums = false;
        for (const TrackInfo &t : song.tracks)
            for (int c : t.channels)
                drums = drums || c >= 6;
        if (rhythm && drums) ++with_drums;
    }
    EXPECT_GE(with_drums, 8);
    EXPECT_GE(bending, 8);
}

} // namespace
