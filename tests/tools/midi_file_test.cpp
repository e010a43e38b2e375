// SPDX-License-Identifier: MIT
// Reading MIDI files as users meet them, their timing, and what each channel
// is asked to play.
#include <gtest/gtest.h>

#include "support/midi_builder.h"
#include "tools/midi_import/midi_file.h"
#include "tools/midi_import/midi_performance.h"
#include "tools/midi_import/midi_timing.h"

namespace {

using songtool::MidiError;
using songtool::MidiFile;
using songtool::read_midi;

// A track of two notes, the second under running status.
std::vector<uint8_t> two_notes() {
    return {0x00, 0x90, 60,   100, 0x60, 60,   0,    0x00, 62,
            100,  0x60, 0x80, 62,  0,    0x00, 0xFF, 0x2F, 0x00};
}

std::vector<uint8_t> plain_file() { return midi_file(1, 96, {two_notes()}); }

bool warned(const MidiFile &file, const std::string &text) {
    for (const std::string &w : file.warnings)
        if (w.find(text) != std::string::npos) return true;
    return false;
}

TEST(MidiFile, ReadsEventsWithTheirTicksAndRunningStatus) {
    MidiFile file = read_midi(plain_file());
    EXPECT_TRUE(file.warnings.empty());
    ASSERT_EQ(file.tracks.size(), 1u);
    const auto &events = file.tracks[0].events;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].status, 0x90); // a note-on of velocity 0 by running status
    EXPECT_EQ(events[1].tick, 0x60u);
    EXPECT_EQ(events[2].data1, 62);
    EXPECT_EQ(events[3].status, 0x80);
    EXPECT_EQ(events[3].tick, 0xC0u);
    EXPECT_EQ(file.tracks[0].end_tick, 0xC0u);
}

struct Damaged {
    const char *name;
    std::vector<uint8_t> bytes;
    size_t tracks;
    size_t events; // in the first track
    const char *warning;
};

void PrintTo(const Damaged &c, std::ostream *os) { *os << c.name; }

class DamagedFile : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedFile, IsReadAsFarAsItGoesWithAWarning) {
    MidiFile file = read_midi(GetParam().bytes);
    EXPECT_EQ(file.tracks.size(), GetParam().tracks);
    ASSERT_FALSE(file.tracks.empty());
    EXPECT_EQ(file.tracks[0].events.size(), GetParam().events);
    EXPECT_TRUE(warned(file, GetParam().warning))
        << (file.warnings.empty() ? "" : file.warnings[0]);
}

std::vector<uint8_t> with(std::vector<uint8_t> bytes, const std::vector<uint8_t> &tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

std::vector<uint8_t> rmid(const std::vector<uint8_t> &smf) {
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    const uint32_t size = uint32_t(smf.size()) + 12;
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(size >> (8 * i)));
    out.insert(out.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(smf.size() >> (8 * i)));
    return with(out, smf);
}

std::vector<uint8_t> header_count(uint16_t count) {
    std::vector<uint8_t> bytes = plain_file();
    bytes[10] = uint8_t(count >> 8);
    bytes[11] = uint8_t(count);
    return bytes;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        Damaged{"CountAboveChunks", header_count(3), 1, 4, "announces 3 tracks, the file holds 1"},
        Damaged{"CountBelowChunks",
                with(header_count(1), with({'M', 'T', 'r', 'k', 0, 0, 0, 4}, {0, 0xFF, 0x2F, 0})),
                2, 4, "announces 1 tracks, the file holds 2"},
        Damaged{"TrailingGarbage", with(plain_file(), {0x00, 0x13, 0x37}), 1, 4,
                "3 bytes after the last chunk"},
        Damaged{"JunkBeforeAChunk",
                with(plain_file(), with({1, 2, 3, 4, 5, 6, 7, 8, 9},
                                        {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0})),
                2, 4, "9 bytes between chunks"},
        Damaged{"CutInsideTheTrack", cut(plain_file(), 22 + 8), 1, 2, "track 0 is cut short"},
        Damaged{"NoEndOfTrack", midi_file(0, 96, {{0x00, 0x90, 60, 100}}), 1, 1,
                "has no end-of-track"},
        Damaged{
            "EventCutByAStatusByte",
            midi_file(0, 96, {{0x00, 0x90, 60, 100, 0x00, 0x90, 62, 0x90, 0x00, 0xFF, 0x2F, 0x00}}),
            1, 1, "cut short by a status byte"},
        Damaged{"StartsWithADataByte", midi_file(0, 96, {{0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00}}),
                1, 0, "the data byte 0x3C where an event belongs"},
        Damaged{"RealTimeByteInATrack",
                midi_file(0, 96, {{0x00, 0xF8, 0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}}), 1, 1,
                "the status byte 0xF8"},
        Damaged{"LeadingBytes", with({0, 0, 0, 0, 0, 0, 0, 0}, plain_file()), 1, 4,
                "8 bytes before the MIDI header"}),
    [](const ::testing::TestParamInfo<Damaged> &p) { return std::string(p.param.name); });

TEST(MidiFile, ARiffWrapperHoldsTheSameSong) {
    MidiFile wrapped = read_midi(rmid(plain_file()));
    MidiFile plain = read_midi(plain_file());
    EXPECT_TRUE(wrapped.warnings.empty());
    ASSERT_EQ(wrapped.tracks.size(), 1u);
    EXPECT_EQ(wrapped.tracks[0].events.size(), plain.tracks[0].events.size());
    EXPECT_EQ(wrapped.tracks[0].events[0].offset, plain.tracks[0].events[0].offset + 20);
}

struct Refused {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *message;
};

void PrintTo(const Refused &c, std::ostream *os) { *os << c.name; }

class RefusedFile : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedFile, IsAnErrorWithItsOffset) {
    try {
        read_midi(GetParam().bytes);
        FAIL() << "no error";
    } catch (const MidiError &e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

std::vector<uint8_t> division(uint16_t value) {
    std::vector<uint8_t> bytes = plain_file();
    bytes[12] = uint8_t(value >> 8);
    bytes[13] = uint8_t(value);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFile,
    ::testing::Values(
        Refused{"NotMidi",
                {'h', 'e', 'l', 'l', 'o'},
                "at byte 0: not a Standard MIDI File (no 'MThd' header)"},
        Refused{"HeaderCutShort", cut(plain_file(), 12), "at byte 0: the MIDI header is cut short"},
        Refused{"HeaderTooShort", with({'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1, 0, 96}, {}),
                "at byte 4: header length 4, less than 6"},
        Refused{"NoTrack", cut(plain_file(), 14), "at byte 14: the file holds no track"},
        Refused{"DivisionZero", division(0), "at byte 12: division of 0 ticks a quarter note"},
        Refused{"SmpteOfOddFrames", division(0xEC04),
                "at byte 12: SMPTE division of 20 frames a second (24, 25, 29 or 30 are known)"},
        Refused{"RiffOfAnotherKind", with({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, {}),
                "at byte 8: a RIFF file that is not a RIFF MIDI (RMID) file"}),
    [](const ::testing::TestParamInfo<Refused> &p) { return std::string(p.param.name); });

// --------------------------------------------------------------- timing --

TEST(MidiTiming, TempoChangesFormatTwoAndSmpte) {
    // 96 ticks a quarter: 120 beats a minute until a tempo of 1 s a quarter.
    MidiTrackBuilder t;
    t.note(0, 96, 0, 60).tempo(96, 1000000).note(192, 96, 0, 62);
    songtool::MidiFile file = read_midi(midi_file(0, 96, {t.bytes()}));
    songtool::MidiTimeline timeline = songtool::time_midi(file);
    ASSERT_EQ(timeline.events.size(), 5u);
    EXPECT_DOUBLE_EQ(timeline.events[1].seconds, 0.5); // the first note's end
    EXPECT_DOUBLE_EQ(timeline.events[3].seconds, 1.5); // the second note, a beat of 1 s later
    EXPECT_DOUBLE_EQ(timeline.end_seconds, 2.5);

    // Format 2: the second song starts where the first ended, at its own tempo.
    MidiTrackBuilder a, b;
    a.tempo(0, 250000).note(0, 96, 0, 60);
    b.note(0, 96, 0, 62);
    songtool::MidiFile songs = read_midi(midi_file(2, 96, {a.bytes(), b.bytes()}));
    songtool::MidiTimeline sequence = songtool::time_midi(songs);
    EXPECT_DOUBLE_EQ(sequence.events.back().seconds, 0.25 + 0.5);
    EXPECT_DOUBLE_EQ(sequence.end_seconds, 0.75);

    // 29.97 frames a second of 4 ticks; tempo events change nothing.
    MidiTrackBuilder s;
    s.tempo(0, 1000000).note(0, 120, 0, 60);
    songtool::MidiFile smpte = read_midi(midi_file(0, uint16_t(0xE300 | 4), {s.bytes()}));
    EXPECT_NEAR(songtool::time_midi(smpte).end_seconds, 120 / (4 * 30000.0 / 1001), 1e-9);
}

// ------------------------------------------------------------ performance --

songtool::Performance perform(const MidiTrackBuilder &t) {
    static songtool::MidiFile file;
    file = read_midi(midi_file(0, 96, {t.bytes()}));
    return songtool::perform(songtool::time_midi(file));
}

TEST(MidiPerformance, ThePedalHoldsNoteOffsAndAKeyStruckAgainEndsItsNote) {
    MidiTrackBuilder t;
    t.controller(0, 0, 64, 127).note(0, 48, 0, 60).controller(192, 0, 64, 0);
    t.at(192, {0x90, 64, 90}).at(240, {0x90, 64, 90}).at(288, {0x80, 64, 0}).at(336, {0x80, 64, 0});
    songtool::Performance p = perform(t);
    ASSERT_EQ(p.notes.size(), 3u);
    EXPECT_DOUBLE_EQ(p.notes[0].key_off, 0.25);
    EXPECT_DOUBLE_EQ(p.notes[0].off, 1.0);  // at the pedal's release
    EXPECT_DOUBLE_EQ(p.notes[1].off, 1.25); // struck again
    EXPECT_DOUBLE_EQ(p.notes[2].off, 1.5);  // the second note-off finds nothing left
}

TEST(MidiPerformance, BendRangeByRpnZeroAndResets) {
    MidiTrackBuilder t;
    // Data entry on a non-registered parameter leaves the range alone.
    t.controller(0, 1, 99, 0).controller(0, 1, 98, 0).controller(0, 1, 6, 7);
    t.controller(10, 1, 101, 0)
        .controller(10, 1, 100, 0)
        .controller(10, 1, 6, 12)
        .controller(10, 1, 38, 50);
    t.bend(20, 1, 0).controller(30, 1, 7, 90);
    t.at(40, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}); // General MIDI on: all back to the start
    t.note(50, 10, 1, 60).at(60, {0xD1, 0}).at(60, {0xA1, 60, 0}); // pressure is left out
    songtool::Performance p = perform(t);
    std::vector<std::pair<int, int>> changes;
    for (const songtool::ChannelChange &c : p.changes)
        changes.push_back({c.kind, c.value});
    using K = songtool::ChannelChange;
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{K::bend_range, 1200},
                                                         {K::bend_range, 1250},
                                                         {K::bend, 0},
                                                         {K::volume, 90},
                                                         {K::volume, 100},
                                                         {K::bend, 8192},
                                                         {K::bend_range, 200}}));
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_FALSE(p.notes[0].percussion);
}

TEST(MidiPerformance, PercussionChannelsByDefaultAndByPartMessage) {
    MidiTrackBuilder t;
    t.note(0, 10, 9, 36).note(0, 10, 3, 38);
    // A rhythm-part message makes channel 4 play the percussion map.
    t.at(20, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x14, 0x15, 0x01, 0x16, 0xF7});
    t.note(30, 10, 3, 38);
    songtool::Performance p = perform(t);
    ASSERT_EQ(p.notes.size(), 3u);
    EXPECT_TRUE(p.notes[0].percussion);
    EXPECT_FALSE(p.notes[1].percussion);
    EXPECT_TRUE(p.notes[2].percussion);
}

} // namespace
