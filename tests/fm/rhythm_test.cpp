// SPDX-License-Identifier: MIT
// Rhythm mode: the switch in both directions, the drum key bits, the drum
// channels' tuning, and which voices take notes and bends in each mode.
#include "fm/fm_state.h"
#include "support/fm_driver_test.h"

namespace {

class RhythmMode : public FmDriverTest {};

using Writes = std::vector<RegisterPair>;

const int operator_offset[18] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                 0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};

// The level registers among `writes`, one per slot load, in order.
std::vector<int> level_registers(const Writes &writes) {
    std::vector<int> regs;
    for (auto [reg, value] : writes)
        if (reg >= 0x40 && reg <= 0x55) regs.push_back(reg);
    return regs;
}

// The values that went to register `reg` among `writes`.
std::vector<int> values_to(const Writes &writes, int reg) {
    std::vector<int> values;
    for (auto [r, value] : writes)
        if (r == reg) values.push_back(value);
    return values;
}

bool writes_frequency(const Writes &writes) {
    for (auto [reg, value] : writes)
        if (reg >= 0xA0 && reg <= 0xB8) return true;
    return false;
}

// Level registers of the reload of all 18 slots, then of the six drum slots
// (bass drum modulator and carrier, snare, tom-tom, cymbal, hi-hat).
std::vector<int> reload_levels(bool rhythm) {
    std::vector<int> regs;
    for (int slot = 0; slot < 18; ++slot)
        regs.push_back(0x40 + operator_offset[slot]);
    if (rhythm)
        for (int slot : {12, 15, 16, 14, 17, 13})
            regs.push_back(0x40 + operator_offset[slot]);
    return regs;
}

TEST_F(RhythmMode, SwitchOnTunesTheDrumChannelsAndReloadsEverySlot) {
    auto writes = writes_of([] { fm_set_rhythm_mode(1); });
    ASSERT_EQ(writes.size(), 185u);
    // Tom-tom channel 8 at MIDI 36, snare and hi-hat channel 7 at MIDI 43,
    // both keys off.
    EXPECT_EQ(Writes(writes.begin(), writes.begin() + 4),
              (Writes{{0xA8, 0xB2}, {0xB8, 0x06}, {0xA7, 0x05}, {0xB7, 0x0A}}));
    Writes rest(writes.begin() + 4, writes.end());
    EXPECT_FALSE(writes_frequency(rest));
    EXPECT_EQ(level_registers(rest), reload_levels(true));
    // Every slot load already carries the rhythm bit; the last write repeats it.
    EXPECT_EQ(values_to(rest, 0xBD), std::vector<int>(25, 0x20));
    EXPECT_EQ(writes.back(), RegisterPair(0xBD, 0x20));
    EXPECT_EQ(voice_count, 11);
    EXPECT_EQ(rhythm_mode, 1);
}

TEST_F(RhythmMode, SwitchOffReloadsTheMelodicDefaults) {
    fm_set_rhythm_mode(1);
    fm_note_on(6, 48);
    fm_note_on(8, 50);
    auto writes = writes_of([] { fm_set_rhythm_mode(0); });
    ASSERT_EQ(writes.size(), 136u);
    EXPECT_FALSE(writes_frequency(writes));
    EXPECT_EQ(level_registers(writes), reload_levels(false));
    // Rhythm bit and drum bits are gone from the first slot load on.
    EXPECT_EQ(values_to(writes, 0xBD), std::vector<int>(19, 0x00));
    EXPECT_EQ(writes.back(), RegisterPair(0xBD, 0x00));
    EXPECT_EQ(voice_count, 9);
    EXPECT_EQ(drum_bits, 0);
}

TEST_F(RhythmMode, SwitchingOnAgainRetunesAndClearsTheDrums) {
    fm_set_rhythm_mode(1);
    fm_note_on(6, 48);
    fm_note_on(8, 50);
    auto writes = writes_of([] { fm_set_rhythm_mode(1); });
    ASSERT_EQ(writes.size(), 185u);
    EXPECT_EQ(Writes(writes.begin(), writes.begin() + 4),
              (Writes{{0xA8, 0xB2}, {0xB8, 0x06}, {0xA7, 0x05}, {0xB7, 0x0A}}));
    EXPECT_EQ(writes.back(), RegisterPair(0xBD, 0x20));
    // The tom-tom is back at its start note, so MIDI 50 retunes it again.
    EXPECT_EQ(writes_of([] { fm_note_on(8, 50); }).size(), 5u);
}

TEST_F(RhythmMode, AnyNonzeroValueMeansRhythmMode) {
    fm_set_rhythm_mode(2);
    EXPECT_EQ(rhythm_mode, 2);
    EXPECT_EQ(voice_count, 11);
    EXPECT_EQ(pc::card_register(0xBD), 0x20);
    EXPECT_EQ(writes_of([] { fm_note_on(9, 60); }), (Writes{{0xBD, 0x22}}));
}

TEST_F(RhythmMode, DrumNotesSetAndClearTheirBits) {
    fm_set_rhythm_mode(1);
    EXPECT_EQ(pc::card_register(0xBD), 0x20);
    // The bass drum retunes channel 6 (MIDI 48: F 690, block 2, key off).
    EXPECT_EQ(writes_of([] { fm_note_on(6, 48); }),
              (Writes{{0xA6, 0xB2}, {0xB6, 0x0A}, {0xBD, 0x30}}));
    // The tom-tom's note is the one already stored: only its bit goes out.
    EXPECT_EQ(writes_of([] { fm_note_on(8, 36); }), (Writes{{0xBD, 0x34}}));
    EXPECT_EQ(writes_of([] { fm_note_off(6); }), (Writes{{0xBD, 0x24}}));
    // A drum whose bit is still set is not cleared before it is set again.
    EXPECT_EQ(writes_of([] { fm_note_on(8, 36); }), (Writes{{0xBD, 0x24}}));
    EXPECT_EQ(writes_of([] { fm_note_off(8); }), (Writes{{0xBD, 0x20}}));
}

TEST_F(RhythmMode, TomTomNoteTunesChannelEightAndSevenAFifthAbove) {
    fm_set_rhythm_mode(1);
    // MIDI 50: F 774, block 2; MIDI 57 on channel 7: F 580, block 3.
    EXPECT_EQ(writes_of([] { fm_note_on(8, 50); }),
              (Writes{{0xA8, 0x06}, {0xB8, 0x0B}, {0xA7, 0x44}, {0xB7, 0x0E}, {0xBD, 0x24}}));
    EXPECT_EQ(writes_of([] { fm_note_on(8, 50); }), (Writes{{0xBD, 0x24}}));
}

TEST_F(RhythmMode, SnareCymbalAndHiHatIgnoreTheirNotes) {
    struct Case {
        int voice, bit;
    };
    const Case cases[] = {{7, 0x08}, {9, 0x02}, {10, 0x01}};
    fm_set_rhythm_mode(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.voice);
        auto voice = static_cast<uint16_t>(c.voice);
        EXPECT_EQ(writes_of([&] { fm_note_on(voice, 90); }), (Writes{{0xBD, 0x20 | c.bit}}));
        EXPECT_EQ(writes_of([&] { fm_note_off(voice); }), (Writes{{0xBD, 0x20}}));
    }
}

TEST_F(RhythmMode, OnlyTheBassDrumTakesBend) {
    fm_set_rhythm_mode(1);
    fm_set_bend_range(2);
    fm_note_on(6, 58);
    // Two semitones up from MIDI 58: F 690, block 3, key off.
    EXPECT_EQ(writes_of([] { fm_set_bend(6, 0x3FFF); }), (Writes{{0xA6, 0xB2}, {0xB6, 0x0E}}));
    for (uint16_t voice : {7, 8, 9, 10, 11}) {
        SCOPED_TRACE(voice);
        EXPECT_TRUE(writes_of([voice] { fm_set_bend(voice, 0x3FFF); }).empty());
    }
    EXPECT_EQ(voice_bend[7], 0x2000);
    EXPECT_EQ(voice_bend[8], 0x2000);
}

TEST_F(RhythmMode, VoicesZeroToFiveStayMelodic) {
    fm_set_rhythm_mode(1);
    EXPECT_EQ(writes_of([] { fm_note_on(5, 60); }), (Writes{{0xA5, 0xB2}, {0xB5, 0x2E}}));
    EXPECT_EQ(writes_of([] { fm_note_off(5); }), (Writes{{0xB5, 0x0E}}));
}

TEST_F(RhythmMode, KeyFlagsLeftFromMelodicModeGoOutWithTheDrumChannels) {
    fm_note_on(6, 60);
    fm_note_on(7, 60);
    fm_note_on(8, 60);
    auto writes = writes_of([] { fm_set_rhythm_mode(1); });
    EXPECT_EQ(Writes(writes.begin(), writes.begin() + 4),
              (Writes{{0xA8, 0xB2}, {0xB8, 0x26}, {0xA7, 0x05}, {0xB7, 0x2A}}));
    EXPECT_EQ(writes_of([] { fm_note_on(6, 48); }),
              (Writes{{0xA6, 0xB2}, {0xB6, 0x2A}, {0xBD, 0x30}}));
}

TEST_F(RhythmMode, SwitchOnCentresTheBendOfChannelsSevenAndEight) {
    fm_set_bend_range(12);
    fm_set_bend(7, 0x3FFF);
    fm_set_bend(8, 0);
    auto writes = writes_of([] { fm_set_rhythm_mode(1); });
    EXPECT_EQ(Writes(writes.begin(), writes.begin() + 4),
              (Writes{{0xA8, 0xB2}, {0xB8, 0x06}, {0xA7, 0x05}, {0xB7, 0x0A}}));
}

TEST_F(RhythmMode, LeavingItMakesChannelsSixToEightMelodicAgain) {
    fm_set_rhythm_mode(1);
    fm_note_on(8, 50);
    fm_set_rhythm_mode(0);
    // The tom-tom's pitch stays until the voice plays a note of its own.
    EXPECT_EQ(writes_of([] { fm_note_off(8); }), (Writes{{0xB8, 0x0B}}));
    EXPECT_EQ(writes_of([] { fm_note_on(8, 60); }), (Writes{{0xA8, 0xB2}, {0xB8, 0x2E}}));
    EXPECT_EQ(writes_of([] { fm_set_bend(7, 0x2000); }), (Writes{{0xA7, 0x44}, {0xB7, 0x0E}}));
}

} // namespace
