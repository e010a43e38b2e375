// SPDX-License-Identifier: MIT
// Reading the header, finding the tracks and reading variable-length
// quantities, on images handed straight to parse_song.
#include <gtest/gtest.h>

#include "player/player_state.h"
#include "player/song.h"
#include "support/song_bytes.h"

namespace {

struct Parsed {
    TrackTable table;
    int16_t count;
    uint16_t division;
};

Parsed parse(const ExactImage &image) {
    parse_song(image.image());
    return {track_table, track_count, division};
}

// Track 0: delta 0, note on, delta 0, end. Track 1: delta 200, program
// change, delta 0, end.
const Bytes track_a = {0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00};
const Bytes track_b = {0x81, 0x48, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00};

TEST(SongParse, HeaderValuesAndEachTrackOnItsFirstEvent) {
    ExactImage song(join({header(2, 6, 480), chunk(track_a), chunk(track_b)}));
    Parsed p = parse(song);

    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.division, 480);
    // Track 0's data begins at 14 + 8; its delta time is one byte.
    EXPECT_EQ(p.table.cursor[0], 23);
    EXPECT_EQ(p.table.status[0], 0x90);
    EXPECT_EQ(p.table.next_time[0], 0);
    EXPECT_EQ(p.table.chunk_end[0], 30);
    // Track 1's chunk follows at 30; its delta time of 200 takes two bytes,
    // and the cursor rests on the status byte, which is not consumed.
    EXPECT_EQ(p.table.cursor[1], 40);
    EXPECT_EQ(p.table.status[1], 0xC0);
    EXPECT_EQ(p.table.next_time[1], 200);
    EXPECT_EQ(p.table.chunk_end[1], 46);
    EXPECT_EQ(p.table.current_track, 1);
    for (int i = 2; i < track_capacity; ++i) {
        EXPECT_EQ(p.table.cursor[i], 0) << i;
        EXPECT_EQ(p.table.status[i], 0) << i;
        EXPECT_EQ(p.table.next_time[i], 0) << i;
    }
}

TEST(SongParse, ChunkIdentifiersAreNotExamined) {
    ExactImage standard(join({header(2), chunk(track_a), chunk(track_b)}));
    ExactImage odd(
        join({header(2, 6, 96, 0, "RIFF"), chunk(track_a, "abcd"), chunk(track_b, "\0\0\0\0")}));
    Parsed a = parse(standard);
    Parsed b = parse(odd);
    EXPECT_EQ(b.count, a.count);
    EXPECT_EQ(b.division, a.division);
    for (int i = 0; i < track_capacity; ++i) {
        EXPECT_EQ(b.table.cursor[i], a.table.cursor[i]) << i;
        EXPECT_EQ(b.table.status[i], a.table.status[i]) << i;
        EXPECT_EQ(b.table.next_time[i], a.table.next_time[i]) << i;
        EXPECT_EQ(b.table.chunk_end[i], a.table.chunk_end[i]) << i;
    }
}

struct HeaderLengthCase {
    const char *name;
    uint32_t header_length;
    size_t padding;
    uint16_t first_chunk;
};

// Test names and failure messages show the case by its name.
void PrintTo(const HeaderLengthCase &c, std::ostream *os) { *os << c.name; }

class SongHeaderLength : public ::testing::TestWithParam<HeaderLengthCase> {};

TEST_P(SongHeaderLength, PlacesTheFirstChunk) {
    const HeaderLengthCase &c = GetParam();
    ExactImage song(join({header(1, c.header_length, 96, c.padding), chunk(track_a)}));
    Parsed p = parse(song);
    EXPECT_EQ(p.table.cursor[0], c.first_chunk + 8 + 1);
    EXPECT_EQ(p.table.status[0], 0x90);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SongHeaderLength,
    ::testing::Values(HeaderLengthCase{"Six", 6, 0, 14}, HeaderLengthCase{"Ten", 10, 4, 18},
                      // Only the low 16 bits of the length count.
                      HeaderLengthCase{"LowSixteenBitsOnly", 0x00010006, 0, 14}),
    [](const auto &tested) { return std::string(tested.param.name); });

TEST(SongParse, OnlyTheFirstTrackCountChunksAreTracks) {
    Bytes fourth = {0x81, 0x48, 0x90, 0x3C, 0x64};
    ExactImage song(
        join({header(3), chunk(track_a), chunk(track_a), chunk(track_a), chunk(fourth)}));
    Parsed p = parse(song);
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.table.current_track, 2);
    EXPECT_EQ(p.table.cursor[2], 14 + 2 * 16 + 8 + 1);
    EXPECT_EQ(p.table.cursor[3], 0);
    EXPECT_EQ(p.table.chunk_end[3], 0);
    EXPECT_EQ(p.table.next_time[3], 0);
}

// Chunk offsets are added in 16 bits: a length of 0x10008 moves on by 8,
// and one of 0xFFE8 after a chunk at 30 comes round to 14 again.
TEST(SongParse, ChunkOffsetsWrapInSixteenBits) {
    Bytes second = {0x05, 0xC0, 0x01, 0x00};
    ExactImage song(
        join({header(3), chunk_claiming(0x00010008, track_a), chunk_claiming(0xFFE8, second)}));
    Parsed p = parse(song);
    EXPECT_EQ(p.table.cursor[0], 23);
    EXPECT_EQ(p.table.cursor[1], 39);
    EXPECT_EQ(p.table.next_time[1], 5);
    EXPECT_EQ(p.table.status[1], 0xC0);
    EXPECT_EQ(p.table.cursor[2], 23);
    EXPECT_EQ(p.table.status[2], 0x90);
    // The ends of chunks whose lengths run past the image stop at its end.
    EXPECT_EQ(p.table.chunk_end[0], 42);
    EXPECT_EQ(p.table.chunk_end[1], 42);

    find_tracks(2, 30);
    EXPECT_EQ(track_table.cursor[0], 38);
    EXPECT_EQ(track_table.cursor[1], 22);
}

struct QuantityCase {
    const char *name;
    Bytes bytes;
    int32_t value;
};

void PrintTo(const QuantityCase &c, std::ostream *os) { *os << c.name; }

class SongQuantity : public ::testing::TestWithParam<QuantityCase> {};

// The quantity is the track's first delta time: it becomes next_time and
// the cursor ends on the status byte behind it.
TEST_P(SongQuantity, IsReadToItsLastByte) {
    const QuantityCase &c = GetParam();
    Bytes data = join({c.bytes, {0x90, 0x3C, 0x64}});
    ExactImage song(join({header(1), chunk(data)}));
    Parsed p = parse(song);
    EXPECT_EQ(p.table.next_time[0], c.value);
    EXPECT_EQ(p.table.cursor[0], 22 + c.bytes.size());
    EXPECT_EQ(p.table.status[0], 0x90);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SongQuantity,
    ::testing::Values(QuantityCase{"Zero", {0x00}, 0}, QuantityCase{"OneByte", {0x7F}, 127},
                      QuantityCase{"TwoBytes", {0x81, 0x48}, 200},
                      QuantityCase{"FourBytes", {0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF},
                      QuantityCase{"LeadingZeroGroups", {0x80, 0x80, 0x01}, 1},
                      // 0x13 << 28 loses its top bit.
                      QuantityCase{"FiveBytes", {0x93, 0x80, 0x80, 0x80, 0x05}, 0x30000005},
                      QuantityCase{"SixBytes", {0x81, 0x80, 0x80, 0x80, 0x80, 0x07}, 7}),
    [](const auto &tested) { return std::string(tested.param.name); });

// A quantity that runs into the end of its chunk stops there, even when the
// bytes behind the chunk would end it, and even at the end of the image.
TEST(SongRead, QuantityStopsAtTheEndOfItsChunk) {
    Bytes cut = {0x81, 0x80};
    Bytes last = {0x00, 0x90, 0x3C, 0x64, 0x83};
    ExactImage song(join({header(2), chunk(cut), chunk(last)}));
    parse(song);

    track_table.current_track = 0;
    track_table.cursor[0] = 22;
    EXPECT_EQ(read_vlq(), 128u);
    EXPECT_EQ(track_table.cursor[0], 24);
    EXPECT_TRUE(track_at_chunk_end(0));
    EXPECT_EQ(read_vlq(), 0u);
    EXPECT_EQ(track_table.cursor[0], 24);

    track_table.current_track = 1;
    track_table.cursor[1] = 36;
    EXPECT_FALSE(track_at_chunk_end(1));
    EXPECT_EQ(read_vlq(), 3u);
    EXPECT_EQ(track_table.cursor[1], 37);
    EXPECT_TRUE(track_at_chunk_end(1));
}

// A track with nothing after its first delta time has no event to play.
TEST(SongParse, TrackWithoutAnEventIsEnteredAsEnded) {
    Bytes cut = {0x81, 0x80};
    ExactImage song(join({header(3), chunk(cut), chunk({}), chunk(track_a)}));
    Parsed p = parse(song);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.table.status[i], track_ended_status) << i;
        EXPECT_EQ(p.table.next_time[i], track_ended_time) << i;
        EXPECT_EQ(p.table.cursor[i], p.table.chunk_end[i]) << i;
    }
    EXPECT_EQ(p.table.status[2], 0x90);
    EXPECT_EQ(p.table.next_time[2], 0);
}

TEST(SongRead, BigEndianUnsignedNumbersAndNothingBeyondTheImage) {
    ExactImage bytes({0x12, 0x34, 0xFE, 0xDC, 0xBA});
    parse_song(bytes.image());
    EXPECT_EQ(read_be16(0), 0x1234);
    EXPECT_EQ(read_be16(2), 0xFEDC);
    EXPECT_EQ(read_be32(0), 0x1234FEDCu);
    EXPECT_EQ(read_be32(2), 0xFEDCBA00u);
    EXPECT_EQ(read_be16(5), 0);
    EXPECT_EQ(track_count, 0);
}

// Images that did not come through the loader: the table holds 16 tracks.
TEST(SongParse, TrackCountIsKeptWithinTheTable) {
    Bytes many = header(40);
    for (int i = 0; i < 40; ++i)
        many = join({many, chunk(track_a)});
    ExactImage song(many);
    EXPECT_EQ(parse(song).count, track_capacity);
    EXPECT_EQ(track_table.current_track, track_capacity - 1);

    ExactImage negative(join({header(0xFFFF), chunk(track_a)}));
    EXPECT_EQ(parse(negative).count, 0);
}

} // namespace
