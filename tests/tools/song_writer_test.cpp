// SPDX-License-Identifier: MIT
// The song writer, as a converter with events at absolute times uses it: the
// bytes of each kind of event, running status as the player reads it, the
// order of time enforced, and the player's limits over the whole song.
#include <gtest/gtest.h>

#include "tools/song_files/song_writer.h"

using namespace songtool;

namespace {

using Bytes = std::vector<uint8_t>;

TEST(SongWriter, WritesEachEventWithItsDeltaAndRunningStatus) {
    TrackWriter track;
    track.track_name(0, "ab");
    track.note_on(0, 2, 60, 100);
    track.note_on(10, 2, 64, 90); // running status
    track.note_off(10, 2, 60);    // a new status
    track.controller(20, 2, 7, 127);
    track.program(20, 2, 5);
    track.channel_pressure(20, 2, 33);
    track.key_pressure(20, 2, 64, 44);
    track.pitch_bend(200, 2, 0x3FFF);
    track.tempo(200, 500000);
    track.pitch_bend(200, 2, 0x2000); // after a meta event the status is written again
    track.rhythm_mode(300, true);
    track.bend_range(300, 12);
    track.end(16384);
    Bytes expected = {0,    0xFF, 0x03, 2,    'a',  'b',                                      //
                      0,    0x92, 60,   100,  10,   64,   90,                                 //
                      0,    0x82, 60,   0,                                                    //
                      10,   0xB2, 7,    127,  0,    0xC2, 5,    0, 0xD2, 33, 0, 0xA2, 64, 44, //
                      0x81, 0x34, 0xE2, 0x7F, 0x7F,                                           //
                      0,    0xFF, 0x51, 3,    0x07, 0xA1, 0x20,                               //
                      0,    0xE2, 0x00, 0x40,                                                 //
                      100,  0xFF, 0x7F, 6,    0,    0,    0x3F, 0, 2,    1,                   //
                      0,    0xFF, 0x7F, 6,    0,    0,    0x3F, 0, 3,    12,                  //
                      0xFD, 0x54, 0xFF, 0x2F, 0};
    EXPECT_EQ(track.bytes(), expected);
}

TEST(SongWriter, RefusesEventsOutOfTimeOrderOrAfterTheEnd) {
    TrackWriter track;
    track.note_on(10, 0, 60, 100);
    EXPECT_THROW(track.note_off(9, 0, 60), std::invalid_argument);
    track.end(10);
    EXPECT_THROW(track.note_off(10, 0, 60), std::invalid_argument);
}

TEST(SongWriter, SongHasItsHeaderAndEndsEveryTrack) {
    SongWriter song(96);
    song.add_track().tempo(0, 500000);
    song.add_track().note_on(5, 0, 60, 100); // not ended: it ends at its last event
    Bytes expected = {'M',  'T',  'h',  'd',  0,    0,    0, 6,    0,    1,   0,    2,    0,
                      96,   'M',  'T',  'r',  'k',  0,    0, 0,    11,   0,   0xFF, 0x51, 3,
                      0x07, 0xA1, 0x20, 0,    0xFF, 0x2F, 0, 'M',  'T',  'r', 'k',  0,    0,
                      0,    8,    5,    0x90, 60,   100,  0, 0xFF, 0x2F, 0};
    EXPECT_EQ(song.bytes(), expected);
}

TEST(SongWriter, WaitsAreMeasuredAcrossAllTracks) {
    // Each track waits 70000 ticks, but the song never waits more than 35000.
    SongWriter interleaved(96);
    interleaved.add_track().note_on(70000, 0, 60, 100);
    TrackWriter &other = interleaved.add_track();
    other.note_on(35000, 1, 60, 100);
    other.note_on(105000, 1, 62, 100);
    EXPECT_EQ(player_limits_problem(interleaved.bytes()), "");

    SongWriter alone(96);
    alone.add_track().note_on(70000, 0, 60, 100);
    EXPECT_EQ(player_limits_problem(alone.bytes()),
              "a wait of 70000 ticks between two events; the player waits at most 65535");
}

} // namespace
