// SPDX-License-Identifier: MIT
// The page's song playback on this machine: the render a little at a time
// is the whole render, and a key typed on the way changes only what comes
// after the point the chip had reached.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/web/song_bytes_kind.h"
#include "platform/web/song_playback.h"

namespace {

std::vector<uint8_t> song_file(const std::string &name) {
    std::ifstream file(std::string(SONGS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<int16_t> whole(web::SongPlayback &song) { return song.render_to(song.length()); }

// Renders in steps of `step` samples, typing `key` once `key_at` is reached.
std::vector<int16_t> in_steps(web::SongPlayback &song, uint64_t step, uint64_t key_at = 0,
                              uint8_t key = 0) {
    std::vector<int16_t> samples;
    for (uint64_t target = step; !song.ended(); target += step) {
        if (key && target > key_at && target - step <= key_at) song.type_key(key);
        const std::vector<int16_t> &made = song.render_to(target);
        samples.insert(samples.end(), made.begin(), made.end());
    }
    return samples;
}

TEST(SongPlayback, RendersInStepsWhatItRendersWhole) {
    web::SongPlayback whole_song(song_file("form-05.dat"));
    web::SongPlayback stepped(song_file("form-05.dat"));
    EXPECT_EQ(in_steps(stepped, 12345), whole(whole_song));
}

TEST(SongPlayback, EscapeEndsTheSongAndKeepsWhatCameBefore) {
    web::SongPlayback untouched(song_file("form-01.dat"));
    std::vector<int16_t> full = whole(untouched);
    web::SongPlayback stopped(song_file("form-01.dat"));
    constexpr uint64_t step = 10000, key_at = 200000; // about four seconds in
    std::vector<int16_t> played = in_steps(stopped, step, key_at, 27);
    // The key lands where the chip had been fed to, the end of a step;
    // everything before it is the song's own, and the end comes soon after.
    const size_t kept = key_at / step * step;
    ASSERT_GT(played.size(), kept);
    ASSERT_LT(played.size(), kept + 1000);
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + kept, full.begin()));
    EXPECT_NE(played, std::vector<int16_t>(full.begin(), full.begin() + played.size()));
}

TEST(SongPlayback, SSwitchesTheSoundOffAndOn) {
    web::SongPlayback song(song_file("form-02.dat"));
    size_t before = song.writes().size();
    song.render_to(100000);
    song.type_key('s');
    size_t off = song.writes().size();
    song.render_to(150000);
    song.type_key('S');
    EXPECT_FALSE(song.ended());
    // Off: volume 0 and note off on every voice; on: the volumes back.
    EXPECT_NE(off, before);
    EXPECT_NE(song.writes().size(), off);
}

TEST(SongPlayback, TellsSongFilesFromMidiFilesByTheirInstrumentEvents) {
    EXPECT_EQ(web::song_bytes_kind(song_file("form-01.dat")), web::SongBytesKind::song);
    std::vector<uint8_t> plain_midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    EXPECT_EQ(web::song_bytes_kind(plain_midi), web::SongBytesKind::midi);
    EXPECT_EQ(web::song_bytes_kind({1, 2, 3}), web::SongBytesKind::song);
}

TEST(SongPlayback, RefusesWhatThePlayerDoesNotTake) {
    EXPECT_THROW(web::SongPlayback({1, 2, 3}), std::runtime_error);
}

} // namespace
