// SPDX-License-Identifier: MIT
// The card's VGM capture, read back by a reader written from the format
// alone: a 0x80-byte header, then 0x5A writes, waits and the end marker,
// and the GD3 tag that names the song.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fm/fm_state.h"
#include "platform/emulated_pc/fm_card.h"
#include "platform/emulated_pc/machine.h"
#include "platform/emulated_pc/vgm_output.h"
#include "support/emulated_pc_test.h"
#include "support/scratch_folder.h"
#include "support/song_bytes.h"
#include "support/vgm_reader.h"

namespace {

// A song that ends at once: the capture begins with the board's detection
// and the chip's initialisation.
TEST(VgmCapture, PlayerCapturesDetectionAndInitialisationFirst) {
    std::string song = scratch_path("empty.dat"), path = scratch_path("empty.vgm");
    const unsigned char bytes[] = {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                   0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    std::ofstream(song, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes), sizeof bytes);
    std::string command = "TUNBOX_OUTPUT=vgm:" + path + " " TUNBOX_PATH " " + song + " >/dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    VgmFile f = read_vgm(path);
    ASSERT_TRUE(f.valid) << f.error;
    EXPECT_EQ(f.version, 0x151u);
    EXPECT_EQ(f.ym3812_clock, 3579545u);
    EXPECT_EQ(f.total_samples, f.end_sample);
    ASSERT_GE(f.writes.size(), 6u + 403u);
    const int detection[6][2] = {{0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF},
                                 {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.writes[i].reg, detection[i][0]) << i;
        EXPECT_EQ(f.writes[i].value, detection[i][1]) << i;
    }
    // The initialisation ends with the waveform select enabled.
    EXPECT_EQ(f.writes[6 + 402].reg, 0x01);
    EXPECT_EQ(f.writes[6 + 402].value, 0x20);
}

// The tag names the piece, its composer and year from the song's first
// track name, and what played it; a song without a track name goes by its
// file's name. Bytes of a name that are no character of UTF-8 (here a 0, an
// over-long 0 and a lead byte past the last) stand for themselves, and no
// text of the tag ends inside one.
TEST(VgmCapture, TagNamesTheSongThatWasPlayed) {
    struct Case {
        std::string song;
        std::vector<std::string> texts;
    };
    const std::string version = "tunbox " TUNBOX_VERSION;
    const Case cases[] = {
        {std::string(SONGS_DIR) + "/form-01.dat",
         {"The Entertainer", "", "", "", "tunbox", "", "Scott Joplin", "", "1902", version,
          "Song file form-01.dat"}},
        {scratch_path("untitled.dat"),
         {"untitled.dat", "", "", "", "tunbox", "", "", "", "", version, "Song file untitled.dat"}},
        {scratch_path("odd.dat"),
         {"Odd ????", "", "", "", "tunbox", "", "Someone", "", "1900", version,
          "Song file odd.dat"}},
    };
    const char odd_name[] = "Odd\0 \xC0\x80\xF8\x80 (Someone, 1900)";
    Bytes odd_track = {0x00, 0xFF, 0x03, sizeof odd_name - 1};
    odd_track.insert(odd_track.end(), odd_name, odd_name + sizeof odd_name - 1);
    Bytes odd = song(96, {join({odd_track, end_only})});
    std::ofstream(scratch_path("odd.dat"), std::ios::binary)
        .write(reinterpret_cast<const char *>(odd.data()),
               static_cast<std::streamsize>(odd.size()));
    const unsigned char untitled[] = {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                      0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    std::ofstream(scratch_path("untitled.dat"), std::ios::binary)
        .write(reinterpret_cast<const char *>(untitled), sizeof untitled);
    for (const Case &c : cases) {
        std::string path = scratch_path("tagged.vgm");
        std::string command =
            "TUNBOX_OUTPUT=vgm:" + path + " " TUNBOX_PATH " " + c.song + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        VgmFile f = read_vgm(path);
        ASSERT_TRUE(f.valid) << f.error;
        EXPECT_EQ(f.gd3, c.texts) << c.song;
    }
}

class VgmTiming : public EmulatedPcTest {};

TEST_F(VgmTiming, EachWriteSitsAtItsRoundedAbsoluteTime) {
    std::string path = scratch_path("timing.vgm");
    ASSERT_TRUE(pc::card_use_outputs(("vgm:" + path).c_str()));
    fm_detect_and_init(0x388);
    // Long gaps exercise the longest wait command.
    pc::run_until(pc::now() + 5 * pc::timer_clock_hz);
    fm_write(0xA0, 0x44);
    pc::run_until(pc::now() + 7);
    fm_write(0xB0, 0x32);
    uint64_t end = pc::now() + 123456;
    pc::run_until(end);
    pc::card_close();

    VgmFile f = read_vgm(path);
    std::remove(path.c_str());
    ASSERT_TRUE(f.valid) << f.error;
    const auto &log = pc::card_writes();
    ASSERT_EQ(f.writes.size(), log.size());
    for (size_t i = 0; i < log.size(); ++i) {
        ASSERT_EQ(f.writes[i].sample, pc::vgm_sample_of(log[i].time)) << i;
        ASSERT_EQ(f.writes[i].reg, log[i].reg) << i;
    }
    EXPECT_EQ(f.end_sample, pc::vgm_sample_of(end));
    // Rounding, not truncation: 44100 Hz samples are 27.06 clocks long.
    EXPECT_EQ(pc::vgm_sample_of(13), 0u);
    EXPECT_EQ(pc::vgm_sample_of(14), 1u);
    EXPECT_EQ(pc::vgm_sample_of(pc::timer_clock_hz), 44100u);
}

TEST_F(VgmTiming, UnwritablePathMakesTheCardAbsent) {
    EXPECT_FALSE(pc::card_use_outputs("vgm:/nonexistent-folder/x.vgm"));
    EXPECT_FALSE(pc::card_present());
    EXPECT_EQ(port_in(0x388), 0xFF);
}

} // namespace
