// The player's start-up as a program: every text on its own stream and
// every exit status, from the real tunbox run as a child process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "child_process.h"
#include "song_files.h"

namespace {

const std::string board_text = "\nAdlib board not found!";
const std::string cannot_read = "Can't read file.\n";
// A song that loads plays to its end: the start text, then the end text.
const std::string played = "\n" + std::string(38, ' ') + "\n" + std::string(4, ' ') + "\n";
const std::string too_large = "File too large.\n";
const std::string no_memory = "Insufficient memory available for reading input file.\n";
const std::string no_argument = std::string(34, ' ') + "\n";

using Settings = std::vector<std::pair<std::string, std::string>>;

struct EntryCase {
    const char *name;
    std::vector<std::string> files;  // the arguments, as names in the scratch folder
    Settings settings;
    bool card_absent;
    std::string out, err;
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
        {"NoArgument", {}, card, false, "", no_argument, 1},
        {"MissingFile", {"missing.dat"}, card, false, cannot_read, "", 0},
        {"SongLoads", {"song.dat"}, card, false, played, "", 0},
        {"LargestFileLoads", {"65535.dat"}, card, false, played, "", 0},
        {"FileTooLarge", {"65536.dat"}, card, false, too_large + cannot_read, "", 0},
        {"NoMemory", {"song.dat"}, with("allocation"), false, no_memory + cannot_read, "", 0},
        {"ShortRead", {"song.dat"}, with("short-read"), false, cannot_read, "", 0},
        {"FirstOfTwoArgumentsIsLoaded", {"song.dat", "missing.dat"}, card, false, played, "", 0},
        {"SecondOfTwoArgumentsIsIgnored", {"missing.dat", "song.dat"}, card, false, cannot_read, "",
         0},
    };
}

class PlayerEntry : public ::testing::TestWithParam<EntryCase> {
  protected:
    static void SetUpTestSuite() {
        scratch = new ScratchFolder;
        scratch->write("song.dat", join({header(1), chunk(end_only)}));
        scratch->write("65535.dat", song_of_size(65535));
        scratch->write("65536.dat", song_of_size(65536));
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
    for (const std::string &file : c.files) arguments.push_back(scratch->path(file));
    Settings settings = c.settings;
    // An output that cannot be opened leaves the card absent.
    if (c.card_absent) settings.push_back({"TUNBOX_OUTPUT", "vgm:" + scratch->path("no-folder/x.vgm")});

    ChildResult r = run_child(TUNBOX_PATH, arguments, settings);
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
    EXPECT_EQ(err, c.err);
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

    ChildResult r = run_child(TUNBOX_PATH, {path}, {{"TUNBOX_OUTPUT", "none"}});
    EXPECT_EQ(r.out, cannot_read);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

} // namespace
