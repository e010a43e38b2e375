// SPDX-License-Identifier: MIT
// Timbres and volume: which slots an instrument lands in for each voice and
// mode, how the output levels follow a voice's volume, and the voices that
// each mode ignores.
#include "fm/fm_state.h"
#include "support/fm_driver_test.h"

namespace {

using Writes = std::vector<RegisterPair>;

class Voices : public FmDriverTest {};

// An instrument whose two halves compose to different bytes everywhere.
Timbre test_timbre() {
    return Timbre{{// modulator: key scale level 2, multiple 3, feedback 4, attack 10,
                   // sustain level 6, sustaining, decay 5, release 7, output level 20,
                   // vibrato, modulated
                   2, 3, 4, 10, 6, 1, 5, 7, 20, 0, 1, 0, 1,
                   // carrier: key scale level 1, multiple 2, feedback 5, attack 12,
                   // sustain level 3, decay 9, release 4, output level 0, tremolo, key
                   // scale rate, not modulated (a carrier's feedback and modulated are
                   // never sent)
                   1, 2, 5, 12, 3, 0, 9, 4, 0, 1, 0, 1, 0,
                   // wave selects
                   2, 1}};
}

// What one slot load of test_timbre sends: the chip-wide registers, then the
// slot's registers from the given half of the timbre. `channel` is that of a
// modulator slot, which sends the 0xC0 byte; -1 for a carrier slot.
struct SlotLoad {
    int op;
    int channel;
    bool carrier_half;
    int level;
};

Writes slot_load_writes(int rhythm_register, const SlotLoad &load) {
    Writes w{{0xBD, rhythm_register}, {0x08, 0x00}, {0x40 + load.op, load.level}};
    if (load.channel >= 0) w.emplace_back(0xC0 + load.channel, 0x08); // feedback 4, modulated
    if (load.carrier_half) {
        w.insert(w.end(), {{0x60 + load.op, 0xC9},
                           {0x80 + load.op, 0x34},
                           {0x20 + load.op, 0x92},
                           {0xE0 + load.op, 1}});
    } else {
        w.insert(w.end(), {{0x60 + load.op, 0xA5},
                           {0x80 + load.op, 0x67},
                           {0x20 + load.op, 0x63},
                           {0xE0 + load.op, 2}});
    }
    return w;
}

// Levels of test_timbre's halves at volume 64: the modulator half's level
// (output level 20, key scale level 2) as it is or scaled, the carrier
// half's (output level 0, key scale level 1) scaled.
constexpr int modulator_own_level = 0x80 | 20;
constexpr int modulator_scaled_level = 0x80 | 41;
constexpr int carrier_scaled_level = 0x40 | 31;

struct TimbreCase {
    const char *name;
    bool rhythm;
    int voice;
    std::vector<SlotLoad> loads;
};

void PrintTo(const TimbreCase &c, std::ostream *os) { *os << c.name; }

class TimbreOfVoice : public Voices, public ::testing::WithParamInterface<TimbreCase> {};

TEST_P(TimbreOfVoice, LoadsItsSlotsFromTheRightHalves) {
    const TimbreCase &c = GetParam();
    if (c.rhythm) fm_set_rhythm_mode(1);
    auto voice = static_cast<uint16_t>(c.voice);
    fm_set_volume(voice, 64);
    Writes expected;
    for (const SlotLoad &load : c.loads)
        for (auto w : slot_load_writes(c.rhythm ? 0x20 : 0x00, load))
            expected.push_back(w);
    Timbre timbre = test_timbre();
    EXPECT_EQ(writes_of([&] { fm_set_timbre(voice, timbre); }), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Voices, TimbreOfVoice,
    ::testing::Values(
        TimbreCase{"melodic voice 4",
                   false,
                   4,
                   {{0x09, 4, false, modulator_own_level}, {0x0C, -1, true, carrier_scaled_level}}},
        TimbreCase{"melodic voice 7",
                   false,
                   7,
                   {{0x11, 7, false, modulator_own_level}, {0x14, -1, true, carrier_scaled_level}}},
        TimbreCase{"melodic voice 8",
                   false,
                   8,
                   {{0x12, 8, false, modulator_own_level}, {0x15, -1, true, carrier_scaled_level}}},
        // The bass drum has two slots and keeps a modulating modulator's level.
        TimbreCase{"bass drum",
                   true,
                   6,
                   {{0x10, 6, false, modulator_own_level}, {0x13, -1, true, carrier_scaled_level}}},
        // The single-slot drums take the modulator half into their slot, a
        // carrier slot for the snare drum and cymbal, and always follow the
        // volume.
        TimbreCase{"snare drum", true, 7, {{0x14, -1, false, modulator_scaled_level}}},
        TimbreCase{"tom-tom", true, 8, {{0x12, 8, false, modulator_scaled_level}}},
        TimbreCase{"cymbal", true, 9, {{0x15, -1, false, modulator_scaled_level}}},
        TimbreCase{"hi-hat", true, 10, {{0x11, 7, false, modulator_scaled_level}}}));

TEST_F(Voices, TimbreKeepsTheLowByteOfEachWord) {
    Timbre timbre = test_timbre();
    timbre.value[13 + multiple] = 0x0105;
    timbre.value[13 + tremolo] = 0x0100;
    timbre.value[modulated] = 0x0100; // stored as 0: the voice becomes additive
    fm_set_volume(0, 64);
    auto writes = writes_of([&] { fm_set_timbre(0, timbre); });
    EXPECT_EQ(operator_params[3].value[multiple], 5);
    EXPECT_EQ(operator_params[3].value[tremolo], 0);
    EXPECT_EQ(operator_params[0].value[modulated], 0);
    Writes expected = {
        {0xBD, 0x00},
        {0x08, 0x00},
        {0x40, modulator_scaled_level},
        {0xC0, 0x09},
        {0x60, 0xA5},
        {0x80, 0x67},
        {0x20, 0x63},
        {0xE0, 2},
        {0xBD, 0x00},
        {0x08, 0x00},
        {0x43, carrier_scaled_level},
        {0x63, 0xC9},
        {0x83, 0x34},
        {0x23, 0x15},
        {0xE3, 1},
    };
    EXPECT_EQ(writes, expected);
}

TEST_F(Voices, VolumeScalesTheCarrierAndResendsTheModulator) {
    // The default instrument: a modulator at output level 15 (key scale
    // level 1) modulating a carrier at output level 0.
    struct Case {
        int volume, stored, carrier_level;
    };
    const Case cases[] = {{127, 127, 0}, {64, 64, 31},  {1, 1, 63},      {0, 0, 63},
                          {128, 127, 0}, {300, 127, 0}, {0xFFFF, 127, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.volume);
        auto writes = writes_of([&] { fm_set_volume(2, static_cast<uint16_t>(c.volume)); });
        EXPECT_EQ(writes, (Writes{{0x42, 0x4F}, {0x45, c.carrier_level}}));
        EXPECT_EQ(voice_volume[2], c.stored);
    }
}

TEST_F(Voices, AdditiveTimbreMakesBothLevelsFollowTheVolume) {
    struct Case {
        int modulated, modulator_level;
    };
    const Case cases[] = {{1, 0x00}, {0, 31}, {0x80, 0x00}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.modulated);
        Timbre timbre{}; // every level 0, key scale levels 0
        timbre.value[modulated] = static_cast<uint16_t>(c.modulated);
        fm_set_volume(5, 127);
        fm_set_timbre(5, timbre);
        EXPECT_EQ(writes_of([] { fm_set_volume(5, 64); }),
                  (Writes{{0x4A, c.modulator_level}, {0x4D, 31}}));
    }
}

TEST_F(Voices, StoredVolumeAppliesToLaterSlotLoads) {
    fm_set_volume(0, 64);
    fm_set_volume(6, 1);
    // A mode setting reloads every slot and scales the carriers' defaults.
    Writes writes = writes_of([] { fm_set_rhythm_mode(0); });
    std::vector<int> to_carrier_0, to_carrier_6, to_carrier_1;
    for (auto [reg, value] : writes) {
        if (reg == 0x43) to_carrier_0.push_back(value);
        if (reg == 0x44) to_carrier_1.push_back(value);
        if (reg == 0x53) to_carrier_6.push_back(value);
    }
    EXPECT_EQ(to_carrier_0, std::vector<int>{31});
    EXPECT_EQ(to_carrier_1, std::vector<int>{0});
    EXPECT_EQ(to_carrier_6, std::vector<int>{63});
    EXPECT_EQ(voice_volume[0], 64);
}

TEST_F(Voices, RhythmModeVolumesReachTheDrumSlots) {
    struct Case {
        int voice;
        Writes writes;
    };
    // Volume 100 on a level of 0 sends 14. The bass drum's modulator
    // modulates and keeps its own level 11.
    const Case cases[] = {
        {6, {{0x50, 0x0B}, {0x53, 14}}},
        {7, {{0x54, 14}}},
        {8, {{0x52, 14}}},
        {9, {{0x55, 14}}},
        {10, {{0x51, 14}}},
    };
    fm_set_rhythm_mode(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.voice);
        auto voice = static_cast<uint16_t>(c.voice);
        EXPECT_EQ(writes_of([voice] { fm_set_volume(voice, 100); }), c.writes);
        EXPECT_EQ(voice_volume[c.voice], 100);
    }
}

// Every voice operation on `voice`, each of which must write nothing.
void expect_voice_ignored(uint16_t voice) {
    SCOPED_TRACE(voice);
    Timbre timbre = test_timbre();
    EXPECT_TRUE(writes_of([voice] { fm_note_on(voice, 60); }).empty()) << "note on";
    EXPECT_TRUE(writes_of([voice] { fm_note_off(voice); }).empty()) << "note off";
    EXPECT_TRUE(writes_of([voice] { fm_set_bend(voice, 0x3000); }).empty()) << "bend";
    EXPECT_TRUE(writes_of([voice] { fm_set_volume(voice, 100); }).empty()) << "volume";
    EXPECT_TRUE(writes_of([&] { fm_set_timbre(voice, timbre); }).empty()) << "timbre";
}

TEST_F(Voices, MelodicModeIgnoresVoicesNineAndUp) {
    for (uint16_t voice : {9, 10, 11, 0xFFFF})
        expect_voice_ignored(voice);
    EXPECT_EQ(voice_volume[9], 127);
    EXPECT_EQ(voice_volume[10], 127);
}

TEST_F(Voices, LeavingRhythmModeDropsVoicesNineAndTen) {
    fm_set_rhythm_mode(1);
    for (uint16_t voice : {11, 12, 0xFFFF})
        expect_voice_ignored(voice);
    fm_set_rhythm_mode(0);
    for (uint16_t voice : {9, 10})
        expect_voice_ignored(voice);
}

} // namespace
