// songtool's command line: help, usage errors, and exports through the
// player that sits beside it.
#include <gtest/gtest.h>

#include "run_program.h"
#include "song_file.h"

namespace {

struct Usage {
    const char *name;
    std::vector<std::string> arguments;
    const char *message;
};

class UsageError : public ::testing::TestWithParam<Usage> {};

TEST_P(UsageError, ExitsWithTwoAndTheUsage) {
    ProgramResult result = run_program(SONGTOOL_PATH, GetParam().arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind(std::string("songtool: ") + GetParam().message + "\nusage: songtool compile", 0), 0u)
        << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    ::testing::Values(Usage{"NoCommand", {}, "no command given"},
                      Usage{"UnknownCommand", {"play", "x.dat"}, "unknown command 'play'"},
                      Usage{"CompileOneFile", {"compile", "x.score"}, "compile takes a score and an output file"},
                      Usage{"InfoTwoFiles", {"info", "a.dat", "b.dat"}, "info takes one song file"},
                      Usage{"RenderUnknownKind", {"render", "a.dat", "a.mp3"}, "render writes a .wav or a .flac file, not a.mp3"},
                      Usage{"VgmWithoutOutput", {"vgm", "a.dat"}, "vgm takes a song file and an output file"},
                      Usage{"InfoPlayerWithoutProgram", {"info", "a.dat", "--player"}, "--player needs a program"},
                      Usage{"NotesEveryWithoutTicks", {"notes", "a.dat", "--every"}, "--every needs a number of ticks"},
                      Usage{"NotesEveryZero", {"notes", "a.dat", "--every", "0"}, "--every needs a number of ticks"},
                      Usage{"NotesTwoFiles", {"notes", "a.dat", "b.dat"}, "notes takes one song file"},
                      Usage{"TimbreWithoutName", {"timbre", "a.bank"}, "timbre takes a bank, a timbre's name and a note"}),
    [](const ::testing::TestParamInfo<Usage> &p) { return std::string(p.param.name); });

TEST(Songtool, HelpNamesEveryCommand) {
    ProgramResult result = run_program(SONGTOOL_PATH, {"--help"});
    EXPECT_EQ(result.status, 0);
    for (const char *word : {"compile", "info", "render", "vgm", "notes", "timbre", "--loudness", "--every",
                             "docs/score-format.md", "--player"})
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
}

TEST(Songtool, VgmExportRunsThePlayerBesideIt) {
    std::string song = std::string(SONGS_DIR) + "/form-01.dat";
    std::string out = scratch_path("export.vgm");
    ProgramResult result = run_program(SONGTOOL_PATH, {"vgm", song, out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, ""); // no progress shown off a terminal
    std::vector<uint8_t> vgm = songtool::read_file(out);
    ASSERT_GT(vgm.size(), 0x80u);
    EXPECT_EQ(std::string(vgm.begin(), vgm.begin() + 4), "Vgm ");
}

TEST(Songtool, ExportReportsAPlayerThatDoesNotPlayTheSong) {
    // A file the player loads but refuses to read as a song is no song at
    // all for the analysis; a player that cannot run is named.
    ProgramResult missing_player = run_program(
        SONGTOOL_PATH, {"vgm", std::string(SONGS_DIR) + "/form-01.dat", scratch_path("x.vgm"), "--player",
                        scratch_path("no-player")});
    EXPECT_EQ(missing_player.status, 1);
    EXPECT_NE(missing_player.err.find("cannot run the player"), std::string::npos) << missing_player.err;
    ProgramResult not_a_song =
        run_program(SONGTOOL_PATH, {"vgm", std::string(SONGS_DIR) + "/instruments.bank", scratch_path("x.vgm")});
    EXPECT_EQ(not_a_song.status, 1);
    EXPECT_NE(not_a_song.err.find("instruments.bank"), std::string::npos) << not_a_song.err;
}

} // namespace
