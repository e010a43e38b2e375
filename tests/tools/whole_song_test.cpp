// SPDX-License-Identifier: MIT
// Whole MIDI files past one song image, exported and played by songtool's
// own run of the player: the same sound as tunbox makes of one image, sample
// for sample wherever the images are cut, and every note placed heard at
// its time through the capture.
#include <gtest/gtest.h>

#include "support/midi_fixtures.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "tools/analysis/render.h"
#include "tools/analysis/whole_song.h"
#include "tools/midi_import/import_check.h"
#include "tools/midi_import/midi_import.h"
#include "tools/song_files/song_file.h"

namespace {

songtool::ImportResult import_whole(const std::vector<uint8_t> &midi, size_t largest) {
    songtool::ImportOptions options;
    options.whole = true;
    options.largest_image = largest;
    return songtool::import_midi(midi, options);
}

std::vector<uint8_t> exported(const songtool::SongImages &images, const std::string &kind,
                              const std::string &name) {
    const std::string path = scratch_path(name + "." + kind);
    const std::string failure =
        songtool::export_images(images, kind, path, songtool::default_longest_seconds);
    EXPECT_EQ(failure, "");
    return songtool::read_file(path);
}

// The song in one image, rendered by tunbox, and cut into images at two
// sets of places, rendered in process: one WAV file, byte for byte.
TEST(WholeSong, ItsRenderIsTunboxsOfOneImageWhereverItIsCut) {
    const std::vector<uint8_t> midi = band_minute_fixture();
    const songtool::ImportResult one = import_whole(midi, songtool::largest_song);
    ASSERT_EQ(one.images.size(), 1u);
    const std::string song = scratch_path("whole-band.dat");
    songtool::write_file(song, one.song);
    const std::vector<uint8_t> by_tunbox = songtool::render_to_memory(song, "wav", TUNBOX_PATH);
    ASSERT_GT(by_tunbox.size(), 44u + 2 * 49716u * 60);
    EXPECT_TRUE(exported(one.images, "wav", "whole-one") == by_tunbox);
    for (size_t largest : {3000, 4100}) {
        const songtool::ImportResult cut = import_whole(midi, largest);
        ASSERT_GE(cut.images.size(), 3u);
        EXPECT_TRUE(exported(cut.images, "wav", "whole-cut") == by_tunbox) << largest;
    }
}

// A file far too large for one image: songtool vgm captures all of it, and
// every note the import places is heard on its voice within a millisecond;
// songtool play sounds the same.
TEST(WholeSong, SongtoolVgmCapturesEveryNoteOfAFileOfManyImages) {
    const std::vector<uint8_t> midi = equal_notes_fixture(24000);
    const std::string path = scratch_path("whole-long.mid"), vgm = scratch_path("whole-long.vgm");
    songtool::write_file(path, midi);
    // The level is left as it is: placing it renders the whole song a few
    // times, which the test of the level does on a smaller file.
    ProgramResult run = run_program(SONGTOOL_PATH, {"vgm", path, vgm, "--no-level"});
    ASSERT_EQ(run.status, 0) << run.err;
    const songtool::ImportResult whole = import_whole(midi, songtool::largest_song);
    ASSERT_GE(whole.images.size(), 3u);
    EXPECT_NE(run.err.find("24000 notes: 24000 placed, 0 dropped"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" in " + std::to_string(whole.images.size()) + " song images"),
              std::string::npos)
        << run.err;
    const songtool::TimingCheck timing = songtool::check_timing(
        whole.report, songtool::key_ons(songtool::capture_notes(songtool::read_file(vgm))));
    EXPECT_EQ(timing.placed, 24000);
    EXPECT_EQ(timing.heard, 24000);
    EXPECT_EQ(timing.extra, 0);
    EXPECT_LE(timing.worst_error_ms, 1.0);

    const std::string played = scratch_path("whole-long-played.vgm");
    ProgramResult play = run_program(SONGTOOL_PATH, {"play", path, "--no-level"},
                                     {{"TUNBOX_OUTPUT", "vgm:" + played}});
    EXPECT_EQ(play.status, 0) << play.err;
    EXPECT_TRUE(songtool::read_file(played) == songtool::read_file(vgm));
}

// songtool info of a file of two images tells the whole: its images, the
// player's time over it, no tick dropped, and the loudness of its render.
TEST(WholeSong, SongtoolInfoTellsTheWholeOfAFileOfManyImages) {
    const std::string path = scratch_path("whole-large.mid");
    songtool::write_file(path, large_fixture());
    ProgramResult info = run_program(SONGTOOL_PATH, {"info", path});
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char *line : {" in 2 song images; levelled by ", "\nsong images: 2 (",
                             "\nduration: 150.5", "\ndropped ticks: 0\n", "\nloudness: -23."})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << " in\n" << info.out;
}

} // namespace
