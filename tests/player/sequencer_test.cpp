// SPDX-License-Identifier: MIT
// The sequencer on the emulated PC: what each event sends to the chip, the
// merge of the tracks by time, and the ways a track or the song ends.
#include "clock/clock.h"
#include "fm/fm_state.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "player/song.h"
#include "support/player_test.h"
#include "support/song_bytes.h"

namespace {

// The event alone, without a delta: whoever joins it into a track puts the delta in front.
const Bytes end_of_track = {0xFF, 0x2F, 0x00};

Bytes song_with(std::initializer_list<Bytes> tracks, uint16_t ticks_per_quarter = 96) {
    Bytes b = header(static_cast<uint16_t>(tracks.size()), 6, ticks_per_quarter);
    for (const Bytes &t : tracks)
        b = join({b, chunk(t)});
    return b;
}

// Each tick() stands for the moment when the wait returned by the tick before has run out, so the
// tests step through a song without moving virtual time. Expected writes come from calling the
// chip driver directly inside writes_of, which compares the sequencer with the driver's own output
// instead of with fixed register values.
class Sequencer : public PlayerTest {
  protected:
    void power_on() override {
        PlayerTest::power_on();
        pc::card_clear_writes();
    }

    // Loads the song and starts it, as the player does before the first tick.
    void start(const Bytes &bytes) {
        // Held in the fixture, so the song's bytes outlive this call and are still there for the
        // ticks that follow.
        image_ = std::make_unique<ExactImage>(bytes);
        parse_song(image_->image());
        sequencer_start();
        pc::card_clear_writes();
    }

    // Runs one tick and returns its register writes and its result.
    std::vector<RegisterPair> tick(uint16_t *result = nullptr) {
        uint16_t r = 0;
        auto writes = writes_of([&] { r = sequencer_tick(); });
        if (result) *result = r;
        return writes;
    }

    std::unique_ptr<ExactImage> image_;
};

TEST_F(Sequencer, EventsAtOneTimeGoOutInOneCallLowerTrackFirst) {
    start(song_with({{0x00, 0x90, 60, 127, 0x10, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00},
                     {0x00, 0x91, 64, 127, 0x10, 0x81, 64, 0, 0x00, 0xFF, 0x2F, 0x00}}));
    uint16_t wait = 0;
    auto writes = tick(&wait);
    // Voice 0's note first, then voice 1's; the stored volumes are 0, so each
    // note sends its volume first.
    EXPECT_EQ(wait, 0x10);
    auto expected = writes_of([] {
        fm_set_volume(0, 127);
        fm_note_on(0, 60);
        fm_set_volume(1, 127);
        fm_note_on(1, 64);
    });
    EXPECT_EQ(writes, expected);
}

TEST_F(Sequencer, TrackZeroPlaysItsFirstEventAtTheFirstTickWhateverItsDelta) {
    // Track 0: delta 100, note on; delta 20, note off. Track 1: delta 0, note on.
    start(song_with({{100, 0x90, 60, 0, 20, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00},
                     {0x00, 0xD1, 50, 0x00, 0xFF, 0x2F, 0x00}}));
    uint16_t wait = 0;
    auto writes = tick(&wait);
    // Track 0's note (velocity 0: a note off), then track 1's pressure, then
    // track 1 ends; the next event is track 0's second, at 100 + 20.
    auto expected = writes_of([] {
        fm_note_off(0);
        fm_set_volume(1, 50);
    });
    EXPECT_EQ(writes, expected);
    // The wait is 120 and not 20: the note due at 100 was played early, but the song's time still
    // stands at 0.
    EXPECT_EQ(wait, 120);
    EXPECT_EQ(track_table.next_time[0], 120);
}

TEST_F(Sequencer, RunningStatusMovesTheVoiceToTheNewKey) {
    // The second note, 0x48 0x64, has no status byte. A first byte below 0x80 is data, so the 0x90
    // before it still applies. No note off lies between the two.
    start(song_with({{0x00, 0x90, 0x45, 0x64, 0x00, 0x48, 0x64, 0x00, 0xFF, 0x2F, 0x00}}));
    auto writes = tick();
    auto expected = writes_of([] {
        fm_set_volume(0, 0x64);
        fm_note_on(0, 0x45);
        fm_note_on(0, 0x48); // same velocity: no second volume write
    });
    EXPECT_EQ(writes, expected);
}

TEST_F(Sequencer, VelocityZeroReleasesWithSoundOnAndOnlyStoresWithSoundOff) {
    const Bytes song = song_with({{0x00, 0x92, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});
    // A value other than 0, so that the 0 found after the tick must have been stored by the event.
    stored_volume[2] = 55;
    start(song);
    EXPECT_EQ(tick(), writes_of([] { fm_note_off(2); }));
    EXPECT_EQ(stored_volume[2], 0);

    power_on();
    // Set after power_on, so that the reset cannot undo it, and before the first tick, which reads
    // it.
    sound_enabled = 0;
    stored_volume[2] = 55;
    start(song);
    EXPECT_TRUE(tick().empty());
    EXPECT_EQ(stored_volume[2], 0);
}

TEST_F(Sequencer, ChannelEventsAsTheyReachTheChip) {
    struct Case {
        const char *name;
        Bytes event;
        std::function<void()> expected;
        // -1 means that the case makes no claim about a stored volume, and the check at the end of
        // the loop is passed over.
        int voice = -1, stored = -1;
    };
    // A bend carries 14 bits, the low seven first: 0x00, 0x40 gives 0x40 * 128 = 0x2000, and 0x7F,
    // 0x7F gives 0x3FFF. Channels count from 0 in the low half of the status byte, so 0x9B is a
    // note on channel 11, one past the last voice, 10.
    const Case cases[] = {
        {"key pressure sets the volume, the key ignored",
         {0xA2, 0x45, 0x50},
         [] { fm_set_volume(2, 0x50); },
         2,
         0x50},
        {"channel pressure", {0xD3, 0x21}, [] { fm_set_volume(3, 0x21); }, 3, 0x21},
        {"bend centre", {0xE0, 0x00, 0x40}, [] { fm_set_bend(0, 0x2000); }},
        {"bend top", {0xE0, 0x7F, 0x7F}, [] { fm_set_bend(0, 0x3FFF); }},
        {"control change", {0xB0, 0x07, 0x64}, [] {}},
        {"program change", {0xC0, 0x05}, [] {}},
        {"note off", {0x84, 60, 64}, [] { fm_note_off(4); }},
        {"channel 11 skipped", {0x9B, 60, 100}, [] {}},
        {"channel 15 program change skipped", {0xCF, 0x01}, [] {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        power_on();
        // Every case ends with voice 5 at velocity 90. Were that 90 still stored, the next case's
        // note would send no volume and the expected writes would not match.
        for (auto &v : stored_volume)
            v = 0;
        // The event, then a note on voice 5 that shows the data bytes were
        // consumed exactly.
        Bytes track = join({{0x00}, c.event, {0x00, 0x95, 72, 90, 0x00, 0xFF, 0x2F, 0x00}});
        start(song_with({track}));
        auto writes = tick();
        auto expected = writes_of([&] {
            c.expected();
            fm_set_volume(5, 90);
            fm_note_on(5, 72);
        });
        EXPECT_EQ(writes, expected);
        if (c.voice >= 0) {
            EXPECT_EQ(stored_volume[c.voice], c.stored);
        }
    }
}

TEST_F(Sequencer, NoteOnAtTheStoredVolumeSendsOnlyTheNote) {
    stored_volume[1] = 80;
    start(song_with({{0x00, 0x91, 60, 80, 0x00, 0xFF, 0x2F, 0x00}}));
    EXPECT_EQ(tick(), writes_of([] { fm_note_on(1, 60); }));
}

TEST_F(Sequencer, TempoEventUsesTheSongsDivision) {
    start(song_with({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00}}, 96));
    EXPECT_EQ(pc::pit_period(), 1243u); // the start rate, 480 ticks to 500000 us
    tick();
    // The song ended in the same call, so the timer is back at its standard
    // period; the tempo reached the timer before that.
    EXPECT_EQ(pc::pit_period(), 65536u);
    pc::bus_log_accesses(true);
    // The end of track now lies 0x60 = 96 ticks after the tempo, so the song is still playing
    // after one tick and its period can be seen. The tempo bytes 0x07 0xA1 0x20 are 500000 us.
    start(song_with({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x60, 0xFF, 0x2F, 0x00}}, 96));
    tick();
    EXPECT_EQ(pc::pit_period(), 6218u);
}

TEST_F(Sequencer, InstrumentSubEvents) {
    // Rhythm mode on.
    start(song_with(
        {{0x00, 0xFF, 0x7F, 0x06, 0x00, 0x00, 0x3F, 0x00, 0x02, 0x01, 0x00, 0xFF, 0x2F, 0x00}}));
    auto writes = tick();
    EXPECT_EQ(rhythm_mode, 1);
    EXPECT_EQ(writes.size(), 185u);

    // Another maker's identifier: the whole event is skipped.
    power_on();
    // The note after the event shows that the skip used the event's length and stopped exactly at
    // the next delta.
    start(song_with({{0x00, 0xFF, 0x7F, 0x06, 0x00, 0x00, 0x41, 0x00, 0x02, 0x01, 0x00, 0x90, 60,
                      100, 0x00, 0xFF, 0x2F, 0x00}}));
    writes = tick();
    EXPECT_EQ(rhythm_mode, 0);
    EXPECT_EQ(writes, writes_of([] {
                  fm_set_volume(0, 100);
                  fm_note_on(0, 60);
              }));
}

TEST_F(Sequencer, TimbreAndBendRangeSubEvents) {
    // The length 34 is three identifier bytes, two for the sub-event's number (1), one for the
    // voice (3) and 28 values. The values run from 1 to 28, all different, so a swapped or shifted
    // one would show.
    Bytes timbre_event = {0xFF, 0x7F, 34, 0x00, 0x00, 0x3F, 0x00, 0x01, 0x03};
    Timbre timbre{};
    for (int i = 0; i < 28; ++i) {
        timbre_event.push_back(static_cast<uint8_t>(i + 1));
        timbre.value[i] = static_cast<uint16_t>(i + 1);
    }
    Bytes range_event = {0xFF, 0x7F, 0x06, 0x00, 0x00, 0x3F, 0x00, 0x03, 0x05};
    start(song_with({join({{0x00}, timbre_event, {0x00}, range_event, {0x00}, end_of_track})}));
    auto writes = tick();
    auto expected = writes_of([&] { fm_set_timbre(3, timbre); });
    // The timbre's writes are all that is expected: the bend range is only stored and sends
    // nothing by itself.
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(bend_range, 5);
}

TEST_F(Sequencer, SystemExclusiveIsSkippedWhole) {
    // The five bytes after the length look like note events on purpose. Read as events they would
    // sound key 60; only key 62, after them, may be heard.
    start(song_with({{0x00, 0xF0, 0x05, 0x90, 60, 100, 0x90, 61, 0x00, 0x90, 62, 100, 0x00, 0xFF,
                      0x2F, 0x00}}));
    EXPECT_EQ(tick(), writes_of([] {
                  fm_set_volume(0, 100);
                  fm_note_on(0, 62);
              }));
}

TEST_F(Sequencer, TheLastEndOfTrackStopsTheSongInTheSameCall) {
    start(song_with({{0x00, 0x90, 60, 100, 0x30, 0xFF, 0x2F, 0x00}, {0x10, 0xFF, 0x2F, 0x00}}));
    uint16_t wait = 0;
    tick(&wait);
    EXPECT_EQ(wait, 0x10); // track 1's end comes first
    tick(&wait);
    // From track 1's end at 0x10 to track 0's at 0x30.
    EXPECT_EQ(wait, 0x20);
    EXPECT_EQ(playing, 1);
    tick(&wait);
    EXPECT_EQ(playing, 0);
    EXPECT_EQ(song_ended, 1);
    EXPECT_EQ(wait, 1);
    EXPECT_EQ(pc::pit_period(), 65536u);
}

TEST_F(Sequencer, TickWhileNotPlayingReadsNothing) {
    // The song is parsed but sequencer_start is not called, so playing is still 0 when the tick
    // comes.
    image_ =
        std::make_unique<ExactImage>(song_with({{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}}));
    parse_song(image_->image());
    uint16_t cursor = track_table.cursor[0];
    uint16_t wait = 0;
    EXPECT_TRUE(tick(&wait).empty());
    EXPECT_EQ(wait, 1);
    EXPECT_EQ(track_table.cursor[0], cursor);
}

TEST_F(Sequencer, LongWaitIsServedWholeInParts) {
    // 200000 ticks between two notes: a countdown of 65535, twice, then the rest.
    Bytes track = {0x00, 0x90, 60, 100, 0x8C, 0x9A, 0x40, 0x90, 62, 100, 0x00, 0xFF, 0x2F, 0x00};
    start(song_with({track}));
    uint16_t wait = 0;
    tick(&wait);
    uint32_t total = wait;
    // A wait is 16 bits wide, so 200000 needs at least four: three of 65535 leave 3395. The first
    // came with the note; these three calls bring the others and must send nothing.
    for (int parts = 0; parts < 3; ++parts) {
        auto writes = tick(&wait);
        EXPECT_TRUE(writes.empty());
        total += wait;
    }
    EXPECT_EQ(total, 200000u);
    // The velocity is 100 again, as stored by the first note, so no volume is written.
    EXPECT_EQ(tick(), writes_of([] { fm_note_on(0, 62); }));
}

TEST_F(Sequencer, MalformedTracksEndWithoutReadingPastTheirChunk) {
    struct Case {
        const char *name;
        Bytes track;
    };
    // Some lengths promise more than the chunk holds: 0x8F 0x7F is 15 * 128 + 127 = 2047 bytes
    // with none following. In the cut delta, 0x82 has its high bit set and so announces a byte
    // that is not there.
    const Case cases[] = {
        {"no end of track", {0x00, 0x90, 60, 100}},
        {"channel event cut short", {0x00, 0x90, 60}},
        {"tempo cut short", {0x00, 0xFF, 0x51, 0x03, 0x07}},
        {"meta length past the chunk", {0x00, 0xFF, 0x01, 0x7F, 0x41}},
        {"sysex length past the chunk", {0x00, 0xF0, 0x8F, 0x7F}},
        {"timbre cut short", {0x00, 0xFF, 0x7F, 0x20, 0x00, 0x00, 0x3F, 0x00, 0x01, 0x02, 0x03}},
        {"delta runs off the chunk", {0x00, 0x90, 60, 100, 0x81, 0x82}},
        {"system common status", {0x00, 0xF3, 0x01, 0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}},
        {"real-time status", {0x00, 0xF8, 0x00, 0xFE, 0x00, 0xFF, 0x2F, 0x00}},
        {"data byte where the first status belongs", {0x00, 0x75, 0x10, 0x00, 0xFF, 0x2F, 0x00}},
        {"nothing but a delta", {0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        power_on();
        start(song_with({c.track}));
        // The limit of 100 calls turns a track that never ends into a failed check on playing
        // instead of a test that hangs.
        for (int calls = 0; playing && calls < 100; ++calls)
            sequencer_tick();
        EXPECT_EQ(playing, 0);
        EXPECT_EQ(song_ended, 1);
        // The cursor may stand at the chunk's end but not beyond it, even after a length that
        // points further.
        EXPECT_LE(track_table.cursor[0], track_table.chunk_end[0]);
    }
}

} // namespace
