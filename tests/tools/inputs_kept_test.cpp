// SPDX-License-Identifier: MIT
// songtool never writes over a file that it reads: an output that is the
// score, the MIDI file, a bank or the song being exported (by its name, a
// symbolic link or a hard link) is refused and the file stays as it was;
// a bank that is not a regular file is refused before it is opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/midi_fixtures.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "tools/song_files/song_file.h"

namespace {

const char *bank_text = "timbre t 1 1 4 15 15 1 3 7 24 0 0 1 1 0 | 0 1 0 15 15 1 2 7 0 0 0 1 0 0\n";
const char *score_text = "bank own.bank\n"
                         "track a voice 0 instrument t\n"
                         "  c4/4 d4/4\n";

struct OwnInput {
    const char *name;
    std::vector<std::string> arguments; // in the scratch folder
    const char *output;                 // the file that must stay as it was
    const char *said;
};

class OwnInputRefused : public ::testing::TestWithParam<OwnInput> {};

TEST_P(OwnInputRefused, LeavesTheInputAsItWas) {
    ScratchFolder scratch;
    scratch.write("own.bank", bank_text);
    scratch.write("extra.bank", bank_text);
    scratch.write("own.score", score_text);
    scratch.write("own.mid", chords_fixture());
    ASSERT_EQ(symlink("own.score", scratch.path("link.score").c_str()), 0);
    ASSERT_EQ(link(scratch.path("own.mid").c_str(), scratch.path("hard.mid").c_str()), 0);
    ASSERT_EQ(symlink("own.mid", scratch.path("midi.flac").c_str()), 0);
    scratch.write("own.dat", songtool::read_file(SONGS_DIR "/form-01.dat"));
    ASSERT_EQ(symlink("own.dat", scratch.path("song.wav").c_str()), 0);
    const std::string output = scratch.path(GetParam().output);
    const std::vector<uint8_t> before = songtool::read_file(output);

    std::vector<std::string> arguments;
    for (const std::string &a : GetParam().arguments)
        arguments.push_back(a.find('.') == std::string::npos || a[0] == '/' ? a : scratch.path(a));
    ProgramResult result = run_program(SONGTOOL_PATH, arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "songtool: " + arguments[2] + " is " + GetParam().said + "; nothing was written\n");
    EXPECT_EQ(songtool::read_file(output), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnInputRefused,
    ::testing::Values(OwnInput{"CompileOverTheScore",
                               {"compile", "own.score", "own.score"},
                               "own.score",
                               "the score being compiled"},
                      OwnInput{"CompileThroughALink",
                               {"compile", "own.score", "link.score"},
                               "own.score",
                               "the score being compiled"},
                      OwnInput{"CompileOverTheScoresBank",
                               {"compile", "own.score", "own.bank"},
                               "own.bank",
                               "a bank that the command reads"},
                      OwnInput{"CompileOverAGivenBank",
                               {"compile", "own.score", "extra.bank", "--bank", "extra.bank"},
                               "extra.bank",
                               "a bank that the command reads"},
                      OwnInput{"ImportOverTheMidiFile",
                               {"import", "own.mid", "own.mid"},
                               "own.mid",
                               "the MIDI file being imported"},
                      OwnInput{"ImportOverAHardLink",
                               {"import", "hard.mid", "own.mid"},
                               "own.mid",
                               "the MIDI file being imported"},
                      OwnInput{"ImportOverItsBank",
                               {"import", "own.mid", "extra.bank", "--bank", "extra.bank"},
                               "extra.bank",
                               "a bank that the command reads"},
                      OwnInput{"RenderOverTheSongThroughALink",
                               {"render", "own.dat", "song.wav"},
                               "own.dat",
                               "the song being exported"},
                      OwnInput{"RenderTheMidiFileOverItself",
                               {"render", "own.mid", "midi.flac"},
                               "own.mid",
                               "the song being exported"}),
    [](const ::testing::TestParamInfo<OwnInput> &p) { return std::string(p.param.name); });

// A named pipe given as a bank would wait for a writer for ever: it is
// refused as the player refuses one given as a song.
TEST(Songtool, ABankThatIsNotAFileIsRefusedAtOnce) {
    ScratchFolder scratch;
    scratch.write("own.score", std::string(score_text).substr(strlen("bank own.bank\n")) +
                                   "timbre t 1 1 4 15 15 1 3 7 24 0 0 1 1 0 | "
                                   "0 1 0 15 15 1 2 7 0 0 0 1 0 0\n");
    scratch.write("x.mid", chords_fixture());
    const std::string pipe = scratch.path("pipe.bank");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"compile", scratch.path("own.score"), scratch.path("x.dat"),
                                   "--bank", pipe},
          std::vector<std::string>{"import", scratch.path("x.mid"), scratch.path("x.dat"), "--bank",
                                   pipe}}) {
        ProgramResult result = run_program(SONGTOOL_PATH, arguments);
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_EQ(result.err, "songtool: " + pipe + ": is a named pipe, not a file\n");
    }
}

} // namespace
