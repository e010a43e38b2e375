// The loader's check that a song's layout fits its image: each file either
// loads and parses, or is refused before anything reads outside it. Each
// case runs in-process and through the real tunbox.
#include <string>

#include "child_process.h"
#include "player/player_state.h"
#include "player/song.h"
#include "song_files.h"
#include "support/emulated_pc_test.h"

namespace {

struct LayoutCase {
    const char *name;
    Bytes file;
    bool loads;
};

// Test names and failure messages show the case by its name.
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

Bytes tracks_of(uint16_t count, uint16_t chunks) {
    Bytes b = header(count);
    for (int i = 0; i < chunks; ++i) b = join({b, chunk(end_only)});
    return b;
}

Bytes first_bytes(const Bytes &b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

const Bytes one_track = join({header(1), chunk(end_only)});

std::vector<LayoutCase> layout_cases() {
    return {
        {"OneTrack", one_track, true},
        {"SixteenTracks", tracks_of(16, 16), true},
        {"HeaderLengthTen", join({header(1, 10, 96, 4), chunk(end_only)}), true},
        {"EmptyTrackAtTheEnd", join({header(2), chunk(end_only), chunk({})}), true},
        {"CutChunkAfterTheLastTrack", join({one_track, first_bytes(chunk(end_only), 6)}), true},
        {"NoBytes", {}, false},
        {"ShorterThanTheHeader", first_bytes(one_track, 13), false},
        {"HeaderWithoutChunks", header(1), false},
        {"HeaderLengthPastTheEnd", join({header(1, 6 + 13), chunk(end_only)}), false},
        {"HeaderLengthHuge", join({header(1, 0xFFFFFFFF), chunk(end_only)}), false},
        // With 16-bit addition this would put the first chunk at 14.
        {"HeaderLengthBeyondSixteenBits", join({header(1, 0x00010006), chunk(end_only)}), false},
        {"NoTracks", join({header(0), chunk(end_only)}), false},
        {"SeventeenTracks", tracks_of(17, 17), false},
        {"NegativeTrackCount", join({header(0x8000), chunk(end_only)}), false},
        {"FewerChunksThanTracks", tracks_of(3, 2), false},
        {"ChunkHeaderCut", join({header(1), first_bytes(chunk(end_only), 7)}), false},
        {"ChunkDataOneBytePastTheEnd", join({header(1), chunk_claiming(5, end_only)}), false},
        {"ChunkLengthHuge", join({header(1), chunk_claiming(0xFFFFFFFF, end_only)}), false},
        // With 16-bit addition this chunk would end inside the image.
        {"ChunkLengthBeyondSixteenBits",
         join({header(2), chunk_claiming(0x00010004, end_only), chunk(end_only)}), false},
        {"SecondChunkPastTheEnd", join({header(2), chunk(end_only), chunk_claiming(9, end_only)}),
         false},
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
    ASSERT_EQ(image.bytes != nullptr, c.loads);
    if (!c.loads) return;
    EXPECT_EQ(image.length, c.file.size());
    EXPECT_TRUE(std::equal(c.file.begin(), c.file.end(), image.bytes));
    parse_song(image);
    EXPECT_GE(track_count, 1);
}

TEST_P(SongLayout, LoadsOrIsRefusedByTheProgram) {
    const LayoutCase &c = GetParam();
    std::string path = scratch.write("song.dat", c.file);
    ChildResult r = run_child(TUNBOX_PATH, {path}, {{"TUNBOX_OUTPUT", "none"}});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    if (c.loads)
        EXPECT_EQ(r.out.find("Can't read file."), std::string::npos) << r.out;
    else
        EXPECT_EQ(r.out, "Can't read file.\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, SongLayout, ::testing::ValuesIn(layout_cases()),
                         [](const auto &tested) { return std::string(tested.param.name); });

} // namespace
