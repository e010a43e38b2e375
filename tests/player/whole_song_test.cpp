// SPDX-License-Identifier: MIT
// A whole song of two tracks, with a timbre, rhythm mode, a bend range, a
// bend and a tempo change, played by the real player in fast mode into a VGM
// capture: the register writes in their order, each event at the time that
// its tick and the tick periods give.
#include "fm/fm.h"
#include "player/player_texts.h"
#include "support/emulated_pc_test.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/song_bytes.h"
#include "support/vgm_reader.h"

namespace {

Timbre test_timbre() {
    Timbre t{};
    const uint16_t values[28] = {1, 2, 3,  15, 4, 1, 5, 6, 20, 0, 1, 0, 1, 0,
                                 1, 0, 14, 3,  1, 4, 7, 0, 0,  0, 1, 0, 2, 1};
    for (int i = 0; i < 28; ++i)
        t.value[i] = values[i];
    return t;
}

// Ticks per quarter note, and the two tempos: 500000 us and then 250000 us a
// quarter, which give timer counts of 6218 and 3109.
constexpr uint16_t ticks_per_quarter = 96;
constexpr uint64_t first_period = 6218, second_period = 3109;

Bytes two_track_song() {
    Bytes timbre = {0}; // voice 0
    Timbre t = test_timbre();
    for (uint16_t v : t.value)
        timbre.push_back(static_cast<uint8_t>(v));
    Bytes track0 = join({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, // tempo 500000
                         {0x00},
                         sub_event(2, {1}), // rhythm mode on
                         {0x00},
                         sub_event(1, timbre), // timbre on voice 0
                         {0x00},
                         sub_event(3, {2}),                          // bend range 2
                         {0x00, 0x90, 60, 100},                      // tick 0
                         {0x30, 0xE0, 0x00, 0x60},                   // tick 48: bend 0x3000
                         {0x30, 0x80, 60, 0},                        // tick 96
                         {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}, // tempo 250000
                         {0x00, 0x90, 67, 100},                      // tick 96
                         {0x60, 0x80, 67, 0},                        // tick 192
                         {0x00, 0xFF, 0x2F, 0x00}});
    Bytes track1 = {0x18, 0x96, 36,   120,                     // tick 24: bass drum
                    0x18, 0x97, 38,   100,                     // tick 48: snare drum
                    0x18, 0x86, 36,   0,                       // tick 72
                    0x00, 0x87, 38,   0,   0x30, 0x9A, 42, 90, // tick 120: hi-hat
                    0x18, 0x8A, 42,   0,                       // tick 144
                    0x00, 0xFF, 0x2F, 0x00};
    return join({header(2, 6, ticks_per_quarter), chunk(track0), chunk(track1)});
}

// The events as the driver must see them, with their ticks.
struct Group {
    uint64_t tick;
    std::function<void()> calls;
};

std::vector<Group> expected_groups() {
    return {
        {0,
         [] {
             fm_set_rhythm_mode(1);
             fm_set_timbre(0, test_timbre());
             fm_set_bend_range(2);
             fm_set_volume(0, 100);
             fm_note_on(0, 60);
         }},
        {24,
         [] {
             fm_set_volume(6, 120);
             fm_note_on(6, 36);
         }},
        {48,
         [] {
             fm_set_bend(0, 0x3000);
             fm_set_volume(7, 100);
             fm_note_on(7, 38);
         }},
        {72,
         [] {
             fm_note_off(6);
             fm_note_off(7);
         }},
        {96,
         [] {
             fm_note_off(0);
             fm_note_on(0, 67);
         }},
        {120,
         [] {
             fm_set_volume(10, 90);
             fm_note_on(10, 42);
         }},
        {144, [] { fm_note_off(10); }},
        {192, [] { fm_note_off(0); }},
    };
}

// Virtual time of a tick, from the first: the period changes at tick 96.
uint64_t clocks_at(uint64_t tick) {
    return tick <= 96 ? tick * first_period : 96 * first_period + (tick - 96) * second_period;
}

class WholeSong : public EmulatedPcTest {};

TEST_F(WholeSong, PlaysEveryEventInOrderAtItsTime) {
    ScratchFolder scratch;
    std::string song = scratch.write("song.dat", two_track_song());
    std::string capture = scratch.path("song.vgm");
    ProgramResult r = run_program(TUNBOX_PATH, {song}, {{"TUNBOX_OUTPUT", "vgm:" + capture}});
    EXPECT_EQ(r.out, std::string(playing_text) + played_to_end_text);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    VgmFile f = read_vgm(capture);
    ASSERT_TRUE(f.valid) << f.error;

    // The same driver calls made directly give the bytes to expect.
    fm_detect_and_init(0x388);
    size_t prefix = pc::card_writes().size();
    std::vector<size_t> group_start;
    for (const Group &g : expected_groups()) {
        group_start.push_back(pc::card_writes().size() - prefix);
        g.calls();
    }
    auto expected = logged_pairs();
    ASSERT_EQ(f.writes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(f.writes[i].reg, expected[i].first) << "write " << i;
        ASSERT_EQ(f.writes[i].value, expected[i].second) << "write " << i;
    }

    // Each group's first write comes at its tick, counted from the first
    // group, within the time that the handler takes to reach it (a few
    // hundred clocks: 10 samples of 44100 Hz is 270).
    auto groups = expected_groups();
    uint64_t first = f.writes[prefix + group_start[0]].sample;
    for (size_t g = 1; g < groups.size(); ++g) {
        SCOPED_TRACE(testing::Message() << "tick " << groups[g].tick);
        double expected_sample =
            static_cast<double>(clocks_at(groups[g].tick)) * 44100.0 / 1193182.0;
        double got = static_cast<double>(f.writes[prefix + group_start[g]].sample - first);
        EXPECT_GE(got, expected_sample - 2.0);
        EXPECT_LE(got, expected_sample + 10.0);
    }
}

} // namespace
