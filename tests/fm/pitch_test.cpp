// SPDX-License-Identifier: MIT
// Notes and pitch: the F-number table, the frequency registers of a note
// with its bend, note on and off, and the bend range.
#include <cmath>

#include "fm/fm_state.h"
#include "support/fm_driver_test.h"

namespace {

class Pitch : public FmDriverTest {};

// The two frequency writes of a channel.
std::vector<RegisterPair> frequency(int channel, int a0, int b0) {
    return {{0xA0 + channel, a0}, {0xB0 + channel, b0}};
}

// The table word that the frequency writes of a note in octave 4 stand for:
// a plain entry sounds in block 3 as it is, a marked entry in block 4 with
// bits 10 to 15 set.
int table_word_from(const std::vector<RegisterPair> &writes) {
    int f = ((writes.at(1).second & 0x03) << 8) | writes.at(0).second;
    int block = (writes.at(1).second >> 2) & 7;
    EXPECT_TRUE(block == 3 || block == 4) << "block " << block;
    return block == 4 ? (0xFC00 | f) : f;
}

// Sounds table entry i, tone i / 16 of octave 4 (MIDI 60 up) bent up by
// i % 16 sixteenths of a semitone (range 1: 512 bend units per sixteenth).
std::vector<RegisterPair> writes_for_entry(int i) {
    fm_set_bend(0, static_cast<uint16_t>(0x2000 + 512 * (i % 16)));
    return writes_of([i] { fm_note_on(0, static_cast<int16_t>(60 + i / 16)); });
}

TEST_F(Pitch, TableHoldsItsCheckValues) {
    struct Check {
        int entry, word;
    };
    const Check checks[] = {{0, 0x02B2},   {16, 731},     {109, 0x03FE},
                            {110, 0xFE01}, {144, 0xFE44}, {191, 0xFEAF}};
    for (const Check &c : checks) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(table_word_from(writes_for_entry(c.entry)), c.word);
    }
}

TEST_F(Pitch, EveryTableEntryFollowsItsDefinition) {
    for (int i = 0; i < 192; ++i) {
        SCOPED_TRACE(i);
        double f = 689.765 * std::pow(2.0, i / 192.0);
        int expected = i < 110 ? static_cast<int>(std::lround(f))
                               : (0xFC00 | static_cast<int>(std::lround(f / 2)));
        EXPECT_EQ(table_word_from(writes_for_entry(i)), expected);
    }
}

struct FrequencyCase {
    int midi;
    int bend;
    int range;
    int a0, b0;
};

void PrintTo(const FrequencyCase &c, std::ostream *os) {
    *os << "MIDI " << c.midi << ", bend " << c.bend << ", range " << c.range;
}

class FrequencyOfNote : public Pitch, public ::testing::WithParamInterface<FrequencyCase> {};

// Each case plays on its own channel, so that a wrong register offset shows.
TEST_P(FrequencyOfNote, SendsTheTwoRegistersKeyedOn) {
    const FrequencyCase &c = GetParam();
    int voice = (c.midi + c.bend + c.range) % 9;
    fm_set_bend_range(static_cast<uint16_t>(c.range));
    fm_set_bend(static_cast<uint16_t>(voice), static_cast<uint16_t>(c.bend));
    auto writes =
        writes_of([&] { fm_note_on(static_cast<uint16_t>(voice), static_cast<int16_t>(c.midi)); });
    EXPECT_EQ(writes, frequency(voice, c.a0, c.b0));
    EXPECT_EQ(voice_b0[voice], c.b0);
}

std::vector<FrequencyCase> frequency_cases() {
    std::vector<FrequencyCase> cases = {
        {60, 0x2000, 1, 0xB2, 0x2E},  // F 690, block 3
        {69, 0x2000, 1, 0x44, 0x32},  // F 580, block 4
        {107, 0x2000, 1, 0x8B, 0x3E}, // F 651, block 7
        {60, 0x3FFF, 2, 0x06, 0x2F},  // two semitones up: F 774, block 3
        {60, 0x0000, 12, 0xB2, 0x2A}, // an octave down: F 690, block 2
        {60, 0x3FFF, 12, 0xAF, 0x32}, // 11 15/16 semitones up: F 687, block 4
        {18, 0x2000, 1, 0xE7, 0x21},  // lowest octave, plain entry halved: F 487, block 0
        {19, 0x2000, 1, 0x05, 0x22},  // lowest octave, marked entry: F 517, block 0
        {12, 0x0000, 12, 0x59, 0x21}, // bent below the lowest pitch
        {23, 0x0000, 12, 0x59, 0x21}, {127, 0x3FFF, 12, 0xAF, 0x3E}, // bent above the highest
        {-1, 0x2000, 1, 0x59, 0x21},  {-200, 0x2000, 1, 0x59, 0x21},
    };
    for (int midi = 0; midi <= 12; ++midi)
        cases.push_back({midi, 0x2000, 1, 0x59, 0x21}); // F 345, block 0
    for (int midi = 108; midi <= 127; ++midi)
        cases.push_back({midi, 0x2000, 1, 0xAF, 0x3E}); // index 1535
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Notes, FrequencyOfNote, ::testing::ValuesIn(frequency_cases()));

TEST_F(Pitch, BendRoundsToSixteenthsOfASemitone) {
    struct Case {
        int bend, range, a0, b0;
    };
    const Case cases[] = {
        {0x2000, 1, 0xB2, 0x2E},  {0x201F, 1, 0xB2, 0x2E}, // the low five bits are dropped
        {0x201F, 12, 0xB2, 0x2E}, {0x1FFF, 8, 0xB2, 0x2E}, // -8/256 of a semitone rounds back up
        {0x1FFF, 9, 0xAF, 0x2E}, // -9/256 rounds to one sixteenth down: B of octave 3, step 15
        {0x2020, 1, 0xB2, 0x2E}, // +1/256
        {0x2100, 1, 0xB4, 0x2E}, // +8/256 rounds up to the next sixteenth
    };
    fm_note_on(3, 60);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bend);
        SCOPED_TRACE(c.range);
        fm_set_bend_range(static_cast<uint16_t>(c.range));
        EXPECT_EQ(writes_of([&] { fm_set_bend(3, static_cast<uint16_t>(c.bend)); }),
                  frequency(3, c.a0, c.b0));
    }
}

TEST_F(Pitch, BendKeepsTheKeyStateAndIsClamped) {
    fm_set_bend_range(2);
    // A silent voice is retuned with the key-on bit clear...
    EXPECT_EQ(writes_of([] { fm_set_bend(5, 0x3FFF); }), frequency(5, 0x83, 0x01));
    // ...a keyed one with it set; a bend past 0x3FFF counts as 0x3FFF.
    fm_note_on(5, 60);
    EXPECT_EQ(writes_of([] { fm_set_bend(5, 0xFFFF); }), frequency(5, 0x06, 0x2F));
    EXPECT_EQ(voice_bend[5], 0x3FFF);
    // The bend stays with the voice for its next note.
    EXPECT_EQ(writes_of([] { fm_note_on(5, 58); }), frequency(5, 0xB2, 0x2E));
}

TEST_F(Pitch, SecondNoteOnMovesTheKeyedVoiceWithoutKeyOff) {
    fm_note_on(2, 60);
    auto writes = writes_of([] {
        fm_note_on(2, 69);
        fm_note_on(2, 60);
    });
    std::vector<RegisterPair> expected = frequency(2, 0x44, 0x32);
    for (auto w : frequency(2, 0xB2, 0x2E))
        expected.push_back(w);
    EXPECT_EQ(writes, expected);
}

TEST_F(Pitch, NoteOffClearsOnlyTheKeyBitOfTheLastByte) {
    // Never keyed since start-up: the stored byte is 0.
    EXPECT_EQ(writes_of([] { fm_note_off(4); }), (std::vector<RegisterPair>{{0xB4, 0x00}}));
    fm_note_on(4, 69);
    EXPECT_EQ(writes_of([] { fm_note_off(4); }), (std::vector<RegisterPair>{{0xB4, 0x12}}));
    EXPECT_EQ(voice_key[4], 0);
    EXPECT_EQ(voice_b0[4], 0x12);
    // A second note-off sends the same byte again; the bend that follows
    // finds the voice silent.
    EXPECT_EQ(writes_of([] { fm_note_off(4); }), (std::vector<RegisterPair>{{0xB4, 0x12}}));
    EXPECT_EQ(writes_of([] { fm_set_bend(4, 0x2000); }), frequency(4, 0x44, 0x12));
}

TEST_F(Pitch, BendRangeIsClampedAndWritesNothing) {
    struct Case {
        int given, stored;
        int a0, b0; // MIDI 60 with bend 0: the stored range of semitones down
    };
    const Case cases[] = {
        {0, 1, 0x8B, 0x2E},                             // the B below: F 651, block 3
        {1, 1, 0x8B, 0x2E},   {12, 12, 0xB2, 0x2A},     // an octave down
        {13, 12, 0xB2, 0x2A}, {0xFFFF, 12, 0xB2, 0x2A}, // a negative range, taken as unsigned
    };
    fm_note_on(1, 60);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_TRUE(writes_of([&] { fm_set_bend_range(static_cast<uint16_t>(c.given)); }).empty());
        EXPECT_EQ(bend_range, c.stored);
        EXPECT_EQ(writes_of([] { fm_set_bend(1, 0); }), frequency(1, c.a0, c.b0));
    }
}

} // namespace
