// SPDX-License-Identifier: MIT
// The three programs' command lines as audio tools have them: --version and
// -h on standard output with status 0, an unknown option named as such with
// the usage on standard error and status 2; the player's missing song keeps
// its own status 1.
#include <gtest/gtest.h>

#include "support/run_program.h"

namespace {

struct Call {
    const char *name;
    const char *program;
    std::vector<std::string> arguments;
    int status;
    std::string out; // what standard output begins with
    std::string err; // what standard error begins with
};

class CommandLine : public ::testing::TestWithParam<Call> {};

TEST_P(CommandLine, AnswersWithItsTextAndStatus) {
    const Call &call = GetParam();
    ProgramResult result = run_program(call.program, call.arguments, {{"TUNBOX_OUTPUT", "none"}});
    EXPECT_EQ(result.status, call.status);
    EXPECT_EQ(result.out.substr(0, call.out.size()), call.out) << result.out;
    EXPECT_EQ(result.out.empty(), call.out.empty()) << result.out;
    EXPECT_EQ(result.err.substr(0, call.err.size()), call.err) << result.err;
    EXPECT_EQ(result.err.empty(), call.err.empty()) << result.err;
}

const std::string tunbox_usage = "usage: tunbox SONGFILE\n";
const std::string menu_usage = "usage: songmenu\n       songmenu --help | --version\n";
const std::string songtool_usage = "usage: songtool compile";

INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLine,
    ::testing::Values(
        Call{"TunboxUnknownOption",
             TUNBOX_PATH,
             {"--bogus"},
             2,
             "",
             "tunbox: unknown option --bogus\n" + tunbox_usage},
        Call{"TunboxMissingSong",
             TUNBOX_PATH,
             {"no-such-song.dat"},
             1,
             "Can't read file.\n",
             "tunbox: no-such-song.dat: "},
        Call{"MenuVersion", SONGMENU_PATH, {"--version"}, 0, "songmenu " TUNBOX_VERSION "\n", ""},
        Call{"MenuHelp", SONGMENU_PATH, {"--help"}, 0, menu_usage, ""},
        Call{"MenuShortHelp", SONGMENU_PATH, {"-h"}, 0, menu_usage, ""},
        Call{"MenuUnknownOption",
             SONGMENU_PATH,
             {"--bogus"},
             2,
             "",
             "songmenu: unknown option --bogus\n" + menu_usage},
        Call{"MenuArgument",
             SONGMENU_PATH,
             {"form-01.dat"},
             2,
             "",
             "songmenu: unexpected argument form-01.dat\n" + menu_usage},
        Call{"SongtoolVersion",
             SONGTOOL_PATH,
             {"--version"},
             0,
             "songtool " TUNBOX_VERSION "\n",
             ""},
        Call{"SongtoolShortHelp", SONGTOOL_PATH, {"-h"}, 0, songtool_usage, ""},
        Call{"SongtoolCommandHelp", SONGTOOL_PATH, {"render", "-h"}, 0, songtool_usage, ""},
        Call{"SongtoolUnknownOption",
             SONGTOOL_PATH,
             {"--bogus"},
             2,
             "",
             "songtool: unknown option --bogus\n" + songtool_usage},
        Call{"SongtoolUnknownOptionOfACommand",
             SONGTOOL_PATH,
             {"render", "a.dat", "a.wav", "--bogus"},
             2,
             "",
             "songtool: unknown option --bogus\n" + songtool_usage},
        Call{"SongtoolOptionWithoutItsValue",
             SONGTOOL_PATH,
             {"render", "a.dat", "a.wav", "--rate"},
             2,
             "",
             "songtool: --rate needs a number of samples a second\n" + songtool_usage}),
    [](const ::testing::TestParamInfo<Call> &p) { return std::string(p.param.name); });

} // namespace
