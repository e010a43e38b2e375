// SPDX-License-Identifier: MIT
// Songs that would keep the player from its keys, played in-process on the
// emulated PC: waits that come to hours, during which the keys are answered
// at once; a wait left unserved by a stopped song, which must not hold up
// the next one; and tempos that ask for ticks of a timer clock or two.
#include <unistd.h>

#include "edge_songs.h"
#include "support/player_test.h"

namespace {

constexpr uint64_t millisecond = 1193182 / 1000;
constexpr uint64_t second = 1000 * millisecond;
constexpr uint8_t escape_key = 27;

class LongWait : public PlayerTest {
  protected:
    // Plays `song` with `keys`; returns the time at which the control loop
    // returned, from the start of play.
    uint64_t returned_after(const Bytes &song, const std::vector<songtool::TimedKey> &keys) {
        songtool::PlaybackTimes times = play(song, keys);
        return times.returned - times.start;
    }
};

std::vector<RegisterPair> silence_of_every_voice() {
    return writes_of([] {
        for (uint16_t v = 0; v <= 10; ++v) {
            fm_set_volume(v, 0);
            fm_note_off(v);
        }
    });
}

TEST_F(LongWait, EscapeTenMinutesIntoAWaitOfHoursIsAnsweredAtOnce) {
    // Ten minutes cross nine of the 65535-tick parts in which the wait is served.
    const uint64_t escape_at = 600 * second;
    uint64_t returned = returned_after(song_with_a_wait(), {{escape_at, escape_key}});
    EXPECT_GE(returned, escape_at);
    EXPECT_LE(returned, escape_at + 2 * millisecond);
    EXPECT_EQ(song_ended, 0);
    // Nothing reached the chip during the wait; at the Escape only the silence.
    auto written = writes_between(second);
    EXPECT_EQ(written, silence_of_every_voice());
    EXPECT_EQ(pc::pit_period(), 65536u);
}

TEST_F(LongWait, SoundSwitchDuringTheWaitIsAnsweredAtOnce) {
    play(song_with_a_wait(), {{100 * second, 'S'}, {200 * second, escape_key}});
    auto writes = pc::card_writes();
    ASSERT_FALSE(writes.empty());
    // The switch's writes come within a couple of milliseconds of the key.
    auto first_after = std::find_if(writes.begin(), writes.end(), [&](const pc::RegisterWrite &w) {
        return w.time >= times_.start + second;
    });
    ASSERT_NE(first_after, writes.end());
    EXPECT_LE(first_after->time, times_.start + 100 * second + 2 * millisecond);
    EXPECT_EQ(sound_enabled, 0);
}

TEST_F(LongWait, NextSongAfterAnEscapeDuringALongWaitPlaysFromItsFirstTick) {
    play(song_with_a_wait(), {{10 * second, escape_key}});

    // A second song in the same process, with nothing put back in between
    // but what the playback phase does itself: its first note is due at the
    // first tick, not after what is left of the stopped song's wait.
    fm_detect_and_init(0x388);
    Bytes track = {0x00, 0x90, 64, 90, 0x60, 0x80, 64, 0, 0x00, 0xFF, 0x2F, 0x00};
    uint64_t returned =
        returned_after(join({header(1, 6, 96), chunk(track)}), {{20 * second, escape_key}});
    EXPECT_EQ(song_ended, 1);
    EXPECT_LT(returned, 2 * second);
    auto note = writes_of([] {
        fm_set_volume(0, 90);
        fm_note_on(0, 64);
    });
    auto played = writes_between(0);
    ASSERT_GE(played.size(), note.size());
    EXPECT_EQ(std::vector<RegisterPair>(played.begin(), played.begin() + note.size()), note);
}

// The song's tempo event gives a timer count of 1 or 2 (at a tempo of one
// millisecond a quarter note, 1194 or 597 ticks a quarter note): a note on
// every tick for a while. At a period of one clock the machine would take
// timer interrupts only, and the Escape would never be seen.
class FastTempo : public LongWait, public testing::WithParamInterface<uint16_t> {};

TEST_P(FastTempo, EscapeIsAnsweredAtOnce) {
    // A player that never leaves the interrupt would hang the test; the
    // alarm ends it instead (neither the break nor SIGTERM could).
    alarm(60);
    uint16_t division = GetParam();
    Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x00, 0x03, 0xE8, 0x00, 0x90, 60, 100};
    for (int i = 0; i < 200; ++i)
        track.insert(track.end(), {0x01, 60, static_cast<uint8_t>(100 + i % 2)});
    track = join({track, quantity(0x0FFFFFFF), {0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});
    uint64_t returned =
        returned_after(join({header(1, 6, division), chunk(track)}), {{second, escape_key}});
    EXPECT_GE(returned, second);
    EXPECT_LE(returned, second + 2 * millisecond);
    EXPECT_EQ(song_ended, 0);
    EXPECT_EQ(pc::pit_period(), 65536u);
    alarm(0);
}

INSTANTIATE_TEST_SUITE_P(Counts, FastTempo, testing::Values(1194, 597),
                         [](const testing::TestParamInfo<uint16_t> &p) {
                             return "Division" + std::to_string(p.param);
                         });

} // namespace
