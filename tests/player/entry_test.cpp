// SPDX-License-Identifier: MIT
// The player's start-up as a program: every text on its own stream and
// every exit status, from the real tunbox run as a child process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "player/player_texts.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/song_bytes.h"

namespace {

const std::string board_text = board_not_found_text;
const std::string cannot_read = cannot_read_text;
// A song that loads plays to its end: the start text, then the end text.
const std::string played = std::string(playing_text) + played_to_end_text;
const std::string too_large = too_large_text;
const std::string no_memory = no_memory_text;

using Settings = std::vector<std::pair<std::string, std::string>>;

struct EntryCase {
    const char *name;
    std::vector<std::string> files; // the arguments, as names in the scratch folder
    Settings settings;
    bool card_absent;
    std::string out;
    std::string err; // after the card's line; NAME stands for the first argument
    int status;
};

// Test names and failure messages show the case by its name.
void PrintTo(const EntryCase &c, std::ostream *os) { *os << c.name; }

std::vector<EntryCase> entry_cases() {
    Settings card = {{"TUNBOX_OUTPUT", "none"}};
    auto with = [&card](const char *fault) {
        Settings s = card;
        s.push_back({"TUNBOX_TEST_FAULT", fault});
        return s;
    };
    return {
        {"NoBoard", {"song.dat"}, {}, true, board_text, "", 1},
        {"NoBoardAndNoArgument", {}, {}, true, board_text, "", 1},
        {"MissingFile",
         {"missing.dat"},
         card,
         false,
         cannot_read,
         "tunbox: NAME: no such file\n",
         1},
        {"SongLoads", {"song.dat"}, card, false, played, "", 0},
        {"LargestFileLoads", {"65535.dat"}, card, false, played, "", 0},
        {"FileTooLarge",
         {"65536.dat"},
         card,
         false,
         too_large + cannot_read,
         "tunbox: NAME: is larger than the player's 65535 bytes\n",
         1},
        {"NoMemory",
         {"song.dat"},
         with("allocation"),
         false,
         no_memory + cannot_read,
         "tunbox: NAME: there is no memory to read it into\n",
         1},
        {"ShortRead",
         {"song.dat"},
         with("short-read"),
         false,
         cannot_read,
         "tunbox: NAME: could not be read to its end\n",
         1},
        {"FirstOfTwoArgumentsIsLoaded", {"song.dat", "missing.dat"}, card, false, played, "", 0},
        {"SecondOfTwoArgumentsIsIgnored",
         {"missing.dat", "song.dat"},
         card,
         false,
         cannot_read,
         "tunbox: NAME: no such file\n",
         1},
        // Only regular files are read, and the others are refused at once:
        // a named pipe without a writer would otherwise wait for one.
        {"Folder", {"folder"}, card, false, cannot_read, "tunbox: NAME: is a folder\n", 1},
        {"NamedPipe",
         {"pipe"},
         card,
         false,
         cannot_read,
         "tunbox: NAME: is a named pipe, not a file\n",
         1},
        {"Device",
         {"/dev/null"},
         card,
         false,
         cannot_read,
         "tunbox: NAME: is a device, not a file\n",
         1},
    };
}

class PlayerEntry : public ::testing::TestWithParam<EntryCase> {
  protected:
    static void SetUpTestSuite() {
        scratch = new ScratchFolder;
        scratch->write("song.dat", join({header(1), chunk(end_only)}));
        scratch->write("65535.dat", song_of_size(65535));
        scratch->write("65536.dat", song_of_size(65536));
        mkdir(scratch->path("folder").c_str(), 0755);
        mkfifo(scratch->path("pipe").c_str(), 0644);
    }
    static void TearDownTestSuite() {
        delete scratch;
        scratch = nullptr;
    }
    static ScratchFolder *scratch;
};

ScratchFolder *PlayerEntry::scratch = nullptr;

TEST_P(PlayerEntry, WritesItsTextsAndEndsWithItsStatus) {
    const EntryCase &c = GetParam();
    std::vector<std::string> arguments;
    for (const std::string &file : c.files)
        arguments.push_back(file[0] == '/' ? file : scratch->path(file));
    Settings settings = c.settings;
    // An output that cannot be opened leaves the card absent.
    if (c.card_absent)
        settings.push_back({"TUNBOX_OUTPUT", "vgm:" + scratch->path("no-folder/x.vgm")});

    ProgramResult r = run_program(TUNBOX_PATH, arguments, settings);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    std::string err = r.err;
    if (c.card_absent) {
        // The emulated PC says in one line why the card does not answer;
        // the player's own texts follow it.
        size_t line_end = err.find('\n');
        ASSERT_NE(line_end, std::string::npos) << err;
        EXPECT_EQ(err.rfind("FM card: ", 0), 0u) << err;
        err.erase(0, line_end + 1);
    }
    std::string expected_err = c.err;
    if (size_t name = expected_err.find("NAME"); name != std::string::npos)
        expected_err.replace(name, 4, arguments[0]);
    EXPECT_EQ(err, expected_err);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerEntry, ::testing::ValuesIn(entry_cases()),
                         [](const auto &tested) { return std::string(tested.param.name); });

// A real file whose reported length is more than a read delivers.
TEST(PlayerEntryShortRead, FileThatDeliversLessThanItsLengthCannotBeRead) {
    std::string path = SHORT_READ_FILE;
    std::ifstream probe(path, std::ios::binary);
    if (path.empty() || !probe) GTEST_SKIP() << "no file that reads short: " << path;
    std::string delivered((std::istreambuf_iterator<char>(probe)), {});
    std::error_code error;
    auto reported = std::filesystem::file_size(path, error);
    if (error || delivered.size() >= reported || reported > 0xFFFF)
        GTEST_SKIP() << path << " does not read short";

    ProgramResult r = run_program(TUNBOX_PATH, {path}, {{"TUNBOX_OUTPUT", "none"}});
    EXPECT_EQ(r.out, cannot_read);
    EXPECT_EQ(r.err, "tunbox: " + path + ": could not be read to its end\n");
    EXPECT_EQ(r.status, 1);
}

// An output that cannot be opened leaves the card absent, and one line on
// standard error says why, in one form for every kind of file.
TEST(PlayerOutputs, ThatCannotBeOpenedAreToldInOneLine) {
    ScratchFolder scratch;
    std::string folder = scratch.path("no-folder");
    const std::pair<std::string, std::string> outputs[] = {
        {"", "TUNBOX_OUTPUT is empty"},
        {"none,", "TUNBOX_OUTPUT has an empty item"},
        {"wav:", "wav: needs a file name (wav:FILE)"},
        {"flac:", "flac: needs a file name (flac:FILE)"},
        {"vgm:", "vgm: needs a file name (vgm:FILE)"},
        {"speaker", "unknown output 'speaker'"},
        {"wav-stream:", "wav-stream: needs the number of an open descriptor (wav-stream:FD)"},
        {"wav-stream:9", "wav-stream:9: descriptor 9 is not open beside the standard ones"},
        {"wav-stream:1", "wav-stream:1: descriptor 1 is not open beside the standard ones"},
        {"wav:" + folder + "/x.wav",
         "cannot create " + folder + "/x.wav: No such file or directory"},
        {"flac:" + folder + "/x.flac",
         "cannot create " + folder + "/x.flac: No such file or directory"},
        {"vgm:" + folder + "/x.vgm",
         "cannot create " + folder + "/x.vgm: No such file or directory"},
    };
    for (const auto &[list, why] : outputs) {
        ProgramResult r = run_program(TUNBOX_PATH, {"song.dat"}, {{"TUNBOX_OUTPUT", list}});
        EXPECT_EQ(r.err,
                  "FM card: " + why + "; choose another with TUNBOX_OUTPUT (see tunbox --help)\n")
            << list;
        EXPECT_EQ(r.out, board_text);
        EXPECT_EQ(r.status, 1);
    }
}

// A song named without a folder: from the working folder, else from the
// folder that TUNBOX_SONG_FOLDER names (where the menu's songs are when it
// runs the player in the state folder).
TEST(PlayerSongFolder, IsLookedInAfterTheWorkingFolder) {
    ScratchFolder scratch;
    mkdir(scratch.path("here").c_str(), 0755);
    mkdir(scratch.path("songs").c_str(), 0755);
    scratch.write("songs/only-there.dat", join({header(1), chunk(end_only)}));
    scratch.write("songs/in-both.dat", join({header(1), chunk(end_only)}));
    scratch.write("here/in-both.dat", song_of_size(65536));
    struct Case {
        std::string song, out, err;
        int status;
    };
    for (const Case &c :
         {Case{"only-there.dat", played, "", 0},
          Case{"in-both.dat", too_large + cannot_read,
               "tunbox: in-both.dat: is larger than the player's 65535 bytes\n", 1},
          Case{"nowhere.dat", cannot_read, "tunbox: nowhere.dat: no such file\n", 1}}) {
        ProgramResult r =
            run_program("env", {"-C", scratch.path("here"), TUNBOX_PATH, c.song},
                        {{"TUNBOX_OUTPUT", "none"}, {"TUNBOX_SONG_FOLDER", scratch.path("songs")}});
        EXPECT_EQ(r.out, c.out) << c.song;
        EXPECT_EQ(r.err, c.err) << c.song;
        EXPECT_EQ(r.status, c.status) << c.song;
    }
}

// How to run the player: asked for with --help or -h, on standard output
// with status 0 before the card is looked for; without an argument on
// standard error with status 1.
TEST(PlayerUsage, ComesOnRequestAndWhenTheArgumentIsMissing) {
    Settings no_card = {{"TUNBOX_OUTPUT", "vgm:/nonexistent-folder/x.vgm"}};
    ProgramResult help = run_program(TUNBOX_PATH, {"--help"}, no_card);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: tunbox SONGFILE\n", 0), 0u) << help.out;
    for (const char *topic : {"Escape", "switches the sound off and on", "TUNBOX_OUTPUT",
                              "wav:FILE", "flac:FILE", "vgm:FILE", "none"})
        EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
    EXPECT_EQ(run_program(TUNBOX_PATH, {"-h"}, no_card).out, help.out);

    ProgramResult version = run_program(TUNBOX_PATH, {"--version"}, no_card);
    EXPECT_EQ(version.out, "tunbox " TUNBOX_VERSION "\n");
    EXPECT_EQ(version.status, 0);

    ProgramResult bare = run_program(TUNBOX_PATH, {}, {{"TUNBOX_OUTPUT", "none"}});
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err, help.out);
    EXPECT_EQ(bare.status, 1);
}

} // namespace
