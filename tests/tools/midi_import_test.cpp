// SPDX-License-Identifier: MIT
// The import converter on our MIDI fixtures, each converted and played by the
// real tunbox into a VGM capture: every note placed sounds (a key-on or a
// drum stroke) within a millisecond of its time, what the report counts as
// dropped does not, and the speed, pitch and loudness are the source's.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "support/midi_fixtures.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "tools/analysis/song_info.h"
#include "tools/midi_import/import_check.h"
#include "tools/midi_import/midi_file.h"
#include "tools/midi_import/midi_import.h"
#include "tools/song_files/song_file.h"

namespace {

struct Played {
    songtool::ImportResult result;
    std::vector<uint8_t> vgm;
    songtool::CaptureNotes capture;
    std::vector<songtool::KeyOn> ons;
    songtool::TimingCheck timing;
};

Played import_and_play(const std::string &name, const std::vector<uint8_t> &midi,
                       const songtool::ImportOptions &options = {}) {
    Played p;
    p.result = songtool::import_midi(midi, options);
    const std::string song = scratch_path(name + ".dat");
    const std::string capture = scratch_path(name + ".vgm");
    songtool::write_file(song, p.result.song);
    ProgramResult run = run_program(TUNBOX_PATH, {song}, {{"TUNBOX_OUTPUT", "vgm:" + capture}});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    p.vgm = songtool::read_file(capture);
    p.capture = songtool::capture_notes(p.vgm);
    p.ons = songtool::key_ons(p.capture);
    p.timing = songtool::check_timing(p.result.report, p.ons);
    return p;
}

// Every note placed is heard, none that was not, each within a millisecond.
void expect_every_note_on_time(const Played &p) {
    const songtool::ImportReport &r = p.result.report;
    EXPECT_EQ(p.timing.placed, r.placed - r.left_out_to_fit);
    EXPECT_EQ(p.timing.heard, p.timing.placed);
    EXPECT_EQ(p.timing.extra, 0);
    EXPECT_LE(p.timing.worst_error_ms, 1.0);
    EXPECT_EQ(r.notes_in, r.placed + r.dropped + r.unmapped);
    // The player never falls behind: no tick's work outlasts the wait after it.
    EXPECT_EQ(songtool::analyse_song(p.result.song).dropped_ticks, 0u);
}

// The times of the key-ons of one voice.
std::vector<double> key_on_times(const Played &p, int voice) {
    std::vector<double> times;
    for (const songtool::KeyOn &k : p.ons)
        if (k.voice == voice) times.push_back(k.seconds);
    return times;
}

TEST(MidiImport, ChordsOnOneChannelSpreadOverTheVoicesAndTheClusterKeepsItsOuterNotes) {
    Played p = import_and_play("chords", chords_fixture());
    expect_every_note_on_time(p);
    const songtool::ImportReport &r = p.result.report;
    EXPECT_FALSE(r.rhythm_mode);
    // 4 + 12 + 2 notes; the cluster has three more than the nine voices.
    EXPECT_EQ(r.notes_in, 18);
    EXPECT_EQ(r.dropped, 3);
    EXPECT_EQ(r.shortened, 0);
    int chord_voices = 0;
    bool lowest = false, highest = false;
    for (const songtool::ImportedNote &n : r.notes) {
        if (n.seconds == 0) chord_voices |= 1 << n.voice;
        if (n.key == 48) lowest = n.voice >= 0;
        if (n.key == 81) highest = n.voice >= 0;
    }
    EXPECT_EQ(__builtin_popcount(chord_voices), 4);
    EXPECT_TRUE(lowest);
    EXPECT_TRUE(highest);
    // The key struck again sounds twice, the first ended by the second.
    int struck = 0;
    for (const songtool::ImportedNote &n : r.notes)
        struck += n.key == 62 && n.voice >= 0;
    EXPECT_EQ(struck, 2);
}

TEST(MidiImport, AKeyStruckTwiceAtOnceSoundsInOneStroke) {
    songtool::ImportOptions options;
    options.rhythm = songtool::ImportOptions::Rhythm::off;
    Played p = import_and_play("doubled", doubled_chord_fixture(), options);
    expect_every_note_on_time(p);
    const songtool::ImportReport &r = p.result.report;
    EXPECT_EQ(r.notes_in, 6);
    EXPECT_EQ(r.merged, 3);
    EXPECT_EQ(r.dropped, 0);
    std::map<int, int> strokes;
    for (const songtool::SoundingNote &n : p.capture.notes) {
        ++strokes[n.voice];
        EXPECT_NEAR(n.end - n.start, 0.5, 0.01) << "voice " << n.voice;
    }
    EXPECT_EQ(strokes.size(), 3u);
    for (auto [voice, count] : strokes)
        EXPECT_EQ(count, 1) << "voice " << voice;
}

TEST(MidiImport, DrumsPlayOnRhythmModeAndTomsOnMelodicVoices) {
    Played p = import_and_play("drums", drums_fixture());
    expect_every_note_on_time(p);
    const songtool::ImportReport &r = p.result.report;
    EXPECT_TRUE(r.rhythm_mode);
    EXPECT_EQ(r.dropped, 0);
    EXPECT_EQ(r.merged, 2); // the layered kick and snare
    std::map<int, int> strokes;
    for (const songtool::KeyOn &k : p.ons)
        ++strokes[k.voice];
    EXPECT_EQ(strokes[songtool::bass_drum_voice], 5);
    EXPECT_EQ(strokes[songtool::snare_voice], 4);
    EXPECT_EQ(strokes[songtool::cymbal_voice], 2);
    // Three toms at their pitches and the cowbell, on melodic voices.
    int melodic = 0;
    for (int v = 0; v < 6; ++v)
        melodic += strokes[v];
    EXPECT_EQ(melodic, 4);
}

TEST(MidiImport, VolumeExpressionPedalAndAllNotesOff) {
    Played p = import_and_play("controllers", controllers_fixture());
    expect_every_note_on_time(p);
    // The carrier's attenuation before each of the first three notes: at the
    // start's volume of 100, 4.2 dB down (40 log10 of 100/127); at volume 64,
    // 11.9 dB; with expression 32, 23.9 dB more.
    double seconds = 0;
    std::vector<int> levels;
    int voice0_level = -1;
    for (const songtool::ChipWrite &w : songtool::read_capture(p.vgm, seconds)) {
        if (w.reg == 0x43) voice0_level = w.value & 0x3F;
        if (w.reg == 0xB0 && (w.value & 0x20)) levels.push_back(voice0_level);
    }
    ASSERT_GE(levels.size(), 3u);
    EXPECT_NEAR((levels[1] - levels[0]) * 0.75, 11.9 - 4.2, 0.8);
    EXPECT_NEAR((levels[2] - levels[1]) * 0.75, 23.8, 0.8);
    // The pedal's note ends when the pedal lets go, the violin's two at all
    // notes off and all sound off.
    const songtool::ImportReport &r = p.result.report;
    std::vector<double> ends;
    for (const songtool::SoundingNote &n : p.capture.notes)
        ends.push_back(n.end - p.timing.offset);
    for (double expected : {2.0, 3.0, 4.0}) {
        bool found = false;
        for (double t : ends)
            found = found || std::fabs(t - expected) < 0.002;
        EXPECT_TRUE(found) << "a note's end at " << expected << " s";
    }
    EXPECT_EQ(r.instruments.size(), 2u);
}

TEST(MidiImport, BendRangesOfEachChannelAreHonoured) {
    Played p = import_and_play("bendrange", bend_range_fixture());
    expect_every_note_on_time(p);
    EXPECT_EQ(p.result.report.bend_range, 12);
    // Each bend of a held note: +12 semitones on the channel of range 12 (the
    // player's widest bend is 255/256 of its range), -2 on the one of General
    // MIDI's range.
    std::vector<double> bends;
    for (const songtool::PitchChange &c : p.capture.changes)
        if (c.keyed) bends.push_back(c.to - c.from);
    std::sort(bends.begin(), bends.end());
    ASSERT_EQ(bends.size(), 2u);
    EXPECT_NEAR(bends[0], -2, 1 / 16.0);
    EXPECT_NEAR(bends[1], 12 * 255 / 256.0, 1 / 16.0);
}

TEST(MidiImport, SmpteAndTempoLessFilesPlayAtTheirSpeed) {
    for (auto [name, midi, spacing] : {std::tuple{"smpte", smpte_fixture(), 1.0},
                                       std::tuple{"notempo", no_tempo_fixture(), 0.5}}) {
        Played p = import_and_play(name, midi);
        expect_every_note_on_time(p);
        std::vector<double> times = key_on_times(p, 0);
        ASSERT_EQ(times.size(), 5u) << name;
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_NEAR(times[i] - times[i - 1], spacing, 0.001) << name << " note " << i;
    }
}

// A chord that takes sounding voices for new instruments loads a timbre on
// each of them, some milliseconds of the player's time: the notes still
// sound at their times, and the player drops no tick.
TEST(MidiImport, ChordsThatTakeSoundingVoicesForNewInstrumentsStayOnTime) {
    for (auto [name, drums] : {std::pair{"stolen", false}, std::pair{"stolendrums", true}}) {
        songtool::ImportOptions options;
        options.rhythm =
            drums ? songtool::ImportOptions::Rhythm::on : songtool::ImportOptions::Rhythm::off;
        Played p = import_and_play(name, stolen_chords_fixture(drums), options);
        SCOPED_TRACE(name);
        expect_every_note_on_time(p);
        // Each instrument has a timbre of its own, and the loud notes take
        // sounding voices (not all of them: some go, as the policy says).
        const songtool::ImportReport &r = p.result.report;
        EXPECT_GE(r.instruments.size(), 15u);
        EXPECT_GE(r.shortened, 5);
    }
}

// A note merged into another's stroke is heard in that note's key-on, and
// not in a key-on of its voice a few milliseconds away when the note it was
// merged into has none.
TEST(MidiImport, AMergedNoteIsHeardOnlyInTheStrokeOfTheNoteStruckWithIt) {
    songtool::ImportReport r;
    auto add = [&](double seconds, int voice, bool merged) {
        songtool::ImportedNote n;
        n.seconds = seconds;
        n.voice = voice;
        n.merged = merged;
        r.notes.push_back(n);
    };
    add(1, 0, false);
    add(1.0003, 0, true);
    add(2, 1, true);
    add(2, 2, false);
    const songtool::TimingCheck check =
        songtool::check_timing(r, {{1.5, 0}, {2.49425, 1}, {2.5, 2}});
    EXPECT_EQ(check.placed, 4);
    EXPECT_EQ(check.heard, 3);
    EXPECT_EQ(check.extra, 1);
    EXPECT_NEAR(check.worst_error_ms, 0.3, 1e-6);
}

TEST(MidiImport, RunningStatusAfterMetaEventsAndTwentyTracks) {
    Played running = import_and_play("running", running_status_fixture());
    expect_every_note_on_time(running);
    EXPECT_EQ(running.result.report.notes_in, 3);
    Played tracks = import_and_play("tracks20", twenty_tracks_fixture());
    expect_every_note_on_time(tracks);
    EXPECT_EQ(tracks.result.report.notes_in, 19);
    EXPECT_EQ(tracks.result.report.dropped, 0);
    EXPECT_LE(tracks.result.report.tracks, songtool::most_tracks);
}

TEST(MidiImport, AFileTooLargeIsThinnedToFitAndSaysHow) {
    Played p = import_and_play("large", large_fixture());
    const songtool::ImportReport &r = p.result.report;
    EXPECT_LE(p.result.song.size(), songtool::largest_song);
    EXPECT_FALSE(r.thinned.empty());
    EXPECT_EQ(r.ends_early_seconds, 0);
    EXPECT_EQ(p.timing.heard, p.timing.placed);
    EXPECT_LE(p.timing.worst_error_ms, 1.0);
    EXPECT_NE(songtool::describe_import(r).find("thinned to fit: "), std::string::npos);
}

// Chords whose timbre loads alone make the song too large: with the
// instruments kept on their voices it fits, none of its notes left out and
// none ending early, and every note placed is heard on time.
TEST(MidiImport, KeepingInstrumentsOnTheirVoicesFitsASongOfTimbreLoads) {
    Played p = import_and_play("many_instruments", many_instruments_fixture());
    const songtool::ImportReport &r = p.result.report;
    EXPECT_LE(p.result.song.size(), songtool::largest_song);
    ASSERT_FALSE(r.thinned.empty());
    EXPECT_EQ(r.thinned.back().rfind("timbre loads", 0), 0u) << r.thinned.back();
    EXPECT_EQ(r.left_out_to_fit, 0);
    EXPECT_EQ(r.ends_early_seconds, 0);
    expect_every_note_on_time(p);
}

// A file whose notes are all equally loud, too large even with the other
// thinning steps, and far too large in the second case, which is refused
// unless it may end early: the notes left out are spread over what is
// played, so that the song starts with its first notes and no stretch of it
// falls silent.
TEST(MidiImport, TheNotesLeftOutToFitAreSpreadOverTheSong) {
    for (uint32_t steps : {10000u, 14000u}) {
        const std::vector<uint8_t> midi = equal_notes_fixture(steps);
        songtool::ImportOptions options;
        options.end_early = true;
        songtool::ImportResult result = songtool::import_midi(midi, options);
        const songtool::ImportReport &r = result.report;
        ASSERT_GT(r.left_out_to_fit, 0) << steps;
        EXPECT_EQ(r.ends_early_seconds > 0, steps == 14000u);
        if (steps == 14000u) {
            // Without leave to end early the song is refused, and the
            // refusal names the end that the summary of the song gives.
            const std::string summary = songtool::import_summary(r);
            const size_t at = summary.find(", ends at ");
            ASSERT_NE(at, std::string::npos) << summary;
            const std::string end = summary.substr(at + 10, summary.find(' ', at + 10) - at - 10);
            try {
                songtool::import_midi(midi, {});
                ADD_FAILURE() << "a song that fits only ending early was written";
            } catch (const std::runtime_error &e) {
                EXPECT_NE(std::string(e.what()).find("it fits if it ends at " + end + " of "),
                          std::string::npos)
                    << e.what() << " / " << summary;
            }
        }
        const double end = r.ends_early_seconds > 0 ? r.ends_early_seconds : r.source_seconds;
        double last = 0;
        double widest_gap = 0;
        for (const songtool::ImportedNote &n : r.notes)
            if (n.voice >= 0) {
                widest_gap = std::max(widest_gap, n.seconds - last);
                last = n.seconds;
            }
        // A note every 62.5 ms; of equally loud ones at most every tenth goes.
        EXPECT_LE(widest_gap, 0.13) << steps;
        EXPECT_GE(last, end - 0.13) << steps;
    }
}

// Tracks of tempo, names and controllers but no note: nothing to play.
TEST(MidiImport, AFileWithoutNotesIsRefusedAtItsFirstTrack) {
    MidiTrackBuilder t;
    t.tempo(0, 500000).program(0, 0, 40).controller(480, 0, 7, 100);
    t.at(480, {0x90, 60, 0}); // a note-on of velocity 0 is a note-off
    try {
        songtool::import_midi(midi_file(1, fixture_division, {t.bytes(960), t.bytes(960)}), {});
        ADD_FAILURE() << "a song was made of no note";
    } catch (const songtool::MidiError &e) {
        EXPECT_STREQ(e.what(), "at byte 14: the file's tracks hold no note to play");
    }
}

// A file whose title alone is larger than a song file: the thinning of
// names keeps its first line.
TEST(MidiImport, ATitleLargerThanASongIsCutToALine) {
    MidiTrackBuilder t;
    std::vector<uint8_t> name = {0xFF, 0x03, 0x84, 0xA2, 0x70}; // 70,000 bytes
    name.insert(name.end(), 70000, 'x');
    t.at(0, name).note(0, 480, 0, 60);
    songtool::ImportResult result =
        songtool::import_midi(midi_file(0, fixture_division, {t.bytes()}), {});
    EXPECT_EQ(songtool::analyse_song(result.song).tracks[0].name, std::string(80, 'x'));
    EXPECT_EQ(result.report.placed, 1);
}

// Delta times of 2^28 ticks, each a quarter note of 16.8 s: a source of
// 14,000 years, told in hours.
TEST(MidiImport, ASourceOfYearsIsToldInHours) {
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0x00,
                                  0x90, 60,   100,  0x10, 0x80, 60,   0};
    for (int i = 0; i < 100; ++i)
        track.insert(track.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    songtool::ImportOptions options;
    options.end_early = true;
    songtool::ImportResult result = songtool::import_midi(midi_file(0, 1, {track}), options);
    const double minutes = result.report.source_seconds / 60;
    ASSERT_GT(minutes, 2147483647.0); // more than an int counts
    char told[32];
    snprintf(told, sizeof told, "%.0f:", std::floor(minutes / 60));
    EXPECT_NE(songtool::import_summary(result.report).find(std::string(", ") + told),
              std::string::npos)
        << songtool::import_summary(result.report);
}

TEST(MidiImport, TenMinutesOfTempoChangesStayWithinAMillisecond) {
    Played p = import_and_play("tenmin", ten_minutes_fixture());
    expect_every_note_on_time(p);
    EXPECT_GT(p.result.report.source_seconds, 599);
    // The song's length on the player's clock is the source's, with the
    // lead-in and the release after the last note.
    songtool::SongInfo info = songtool::analyse_song(p.result.song);
    EXPECT_NEAR(info.seconds - info.start_seconds,
                p.result.report.source_seconds + p.result.report.lead_in_seconds + 0.5, 0.01);
}

} // namespace
