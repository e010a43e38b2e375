// SPDX-License-Identifier: MIT
// The loader's check that a song's layout fits its image: each file either
// loads and parses, or is refused before anything reads outside it. Each
// case runs in-process and through the real tunbox.
#include <string>

#include "player/player_state.h"
#include "player/player_texts.h"
#include "player/song.h"
#include "support/emulated_pc_test.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/song_bytes.h"

namespace {

struct LayoutCase {
    const char *name;
    Bytes file;
    const char *refusal; // the player's reason on standard error; nullptr: the song loads
};

// Test names and failure messages show the case by its name.
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

Bytes tracks_of(uint16_t count, uint16_t chunks) {
    Bytes b = header(count);
    for (int i = 0; i < chunks; ++i)
        b = join({b, chunk(end_only)});
    return b;
}

Bytes first_bytes(const Bytes &b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

const Bytes one_track = join({header(1), chunk(end_only)});

const char *const not_a_song = "is not a song file";

Bytes text(const std::string &words) { return Bytes(words.begin(), words.end()); }

std::vector<LayoutCase> layout_cases() {
    return {
        {"OneTrack", one_track, nullptr},
        {"SixteenTracks", tracks_of(16, 16), nullptr},
        {"HeaderLengthTen", join({header(1, 10, 96, 4), chunk(end_only)}), nullptr},
        {"EmptyTrackAtTheEnd", join({header(2), chunk(end_only), chunk({})}), nullptr},
        {"CutChunkAfterTheLastTrack", join({one_track, first_bytes(chunk(end_only), 6)}), nullptr},
        // Identifiers are not examined.
        {"OtherIdentifiers", join({header(1, 6, 96, 0, "RIFF"), chunk(end_only, "data")}), nullptr},
        {"NoBytes", {}, not_a_song},
        {"ShorterThanTheHeader", first_bytes(one_track, 13), not_a_song},
        {"HeaderWithoutChunks", header(1), not_a_song},
        {"HeaderLengthPastTheEnd", join({header(1, 6 + 13), chunk(end_only)}), not_a_song},
        {"HeaderLengthHuge", join({header(1, 0xFFFFFFFF), chunk(end_only)}), not_a_song},
        // With 16-bit addition this would put the first chunk at 14.
        {"HeaderLengthBeyondSixteenBits", join({header(1, 0x00010006), chunk(end_only)}),
         not_a_song},
        {"NoTracks", join({header(0), chunk(end_only)}), "has 0 tracks; the player takes 1 to 16"},
        {"SeventeenTracks", tracks_of(17, 17), "has 17 tracks; the player takes 1 to 16"},
        {"NegativeTrackCount", join({header(0x8000), chunk(end_only)}),
         "has 32768 tracks; the player takes 1 to 16"},
        // A count out of range in a file that does not begin as a song file.
        {"TrackCountWithoutSongHeader", join({header(0x6420, 6, 96, 0, "RIFF"), chunk(end_only)}),
         not_a_song},
        {"TextFile", text("This is a text of some forty bytes, not a song.\n"), not_a_song},
        {"FewerChunksThanTracks", tracks_of(3, 2), not_a_song},
        {"ChunkHeaderCut", join({header(1), first_bytes(chunk(end_only), 7)}), not_a_song},
        {"ChunkDataOneBytePastTheEnd", join({header(1), chunk_claiming(5, end_only)}), not_a_song},
        {"ChunkLengthHuge", join({header(1), chunk_claiming(0xFFFFFFFF, end_only)}), not_a_song},
        // With 16-bit addition this chunk would end inside the image.
        {"ChunkLengthBeyondSixteenBits",
         join({header(2), chunk_claiming(0x00010004, end_only), chunk(end_only)}), not_a_song},
        {"SecondChunkPastTheEnd", join({header(2), chunk(end_only), chunk_claiming(9, end_only)}),
         not_a_song},
    };
}

class SongLayout : public EmulatedPcTest, public ::testing::WithParamInterface<LayoutCase> {
  protected:
    ScratchFolder scratch;
};

TEST_P(SongLayout, LoadsOrIsRefusedInProcess) {
    const LayoutCase &c = GetParam();
    std::string path = scratch.write("song.dat", c.file);
    SongImage image = load_song_file(path.c_str());
    ASSERT_EQ(image.bytes != nullptr, c.refusal == nullptr);
    if (c.refusal) {
        EXPECT_NE(song_load_failure, song_loaded);
        return;
    }
    EXPECT_EQ(song_load_failure, song_loaded);
    EXPECT_EQ(image.length, c.file.size());
    EXPECT_TRUE(std::equal(c.file.begin(), c.file.end(), image.bytes));
    parse_song(image);
    EXPECT_GE(track_count, 1);
}

// A refused song: "Can't read file." on standard output as ever, the reason
// on standard error in one line, and status 1.
TEST_P(SongLayout, LoadsOrIsRefusedByTheProgram) {
    const LayoutCase &c = GetParam();
    std::string path = scratch.write("song.dat", c.file);
    ProgramResult r = run_program(TUNBOX_PATH, {path}, {{"TUNBOX_OUTPUT", "none"}});
    if (!c.refusal) {
        EXPECT_EQ(r.out.find(cannot_read_text), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        return;
    }
    EXPECT_EQ(r.out, cannot_read_text);
    EXPECT_EQ(r.err, "tunbox: " + path + ": " + c.refusal + "\n");
    EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SongLayout, ::testing::ValuesIn(layout_cases()),
                         [](const auto &tested) { return std::string(tested.param.name); });

} // namespace
