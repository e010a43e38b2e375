// SPDX-License-Identifier: MIT
// An export that fails or is ended half-way, through the real songtool and
// player: the earlier file under the target's name stays byte for byte,
// nothing is left beside it, and the player does not outlive songtool.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "hardening/edge_songs.h"
#include "platform/host/output_file.h"
#include "support/background_program.h"
#include "support/processes.h"
#include "support/scratch_folder.h"
#include "support/tmux_session.h"

namespace {

const std::string earlier = "an earlier capture\n";

// The one child of `parent`, or 0.
pid_t child_of(pid_t parent) {
    std::string id = std::to_string(parent);
    std::istringstream children(read_text_file("/proc/" + id + "/task/" + id + "/children"));
    pid_t child = 0;
    children >> child;
    return child;
}

struct Ending {
    const char *name;
    bool to_the_player; // else to songtool
    int number;
};

void PrintTo(const Ending &c, std::ostream *os) { *os << c.name; }

class ExportEnded : public testing::TestWithParam<Ending> {};

TEST_P(ExportEnded, LeavesTheEarlierFileAndNoPlayer) {
    const Ending &c = GetParam();
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.folder().empty());
    // A rest of 20 hours: the player is still writing when the signal comes.
    Bytes song = song_with_a_wait(20 * 3600 * 192, true);
    scratch.write("rest.dat", song);
    scratch.write("out.vgm", earlier);
    BackgroundProgram songtool({SONGTOOL_PATH, "vgm", "rest.dat", "out.vgm"}, scratch.folder());
    pid_t player = 0;
    // songtool times the song before it starts the player: twenty hours of
    // it take several seconds under the sanitizers on a busy machine.
    ASSERT_TRUE(eventually(
        [&] {
            player = child_of(songtool.pid());
            // The player's own temporary file of the hidden one songtool gave it.
            std::string hidden = pc::temporary_path_of(scratch.path("out.vgm"), songtool.pid());
            struct stat info;
            return player > 0 && process_info(player).name == "tunbox" &&
                   stat(pc::temporary_path_of(hidden, player).c_str(), &info) == 0;
        },
        std::chrono::seconds(90)));
    kill(c.to_the_player ? player : songtool.pid(), c.number);
    ASSERT_TRUE(songtool.wait());
    EXPECT_TRUE(c.to_the_player ? exited_with(songtool.status(), 1)
                                : ended_by(songtool.status(), c.number))
        << songtool.status();
    EXPECT_TRUE(eventually([&] {
        char state = process_state(player);
        return state == 0 || state == 'Z';
    }));
    EXPECT_EQ(read_text_file(scratch.path("out.vgm")), earlier);
    // A killed songtool cannot clear up; its killed player's file stays.
    if (c.number != SIGKILL || c.to_the_player) {
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"err", "out", "out.vgm", "rest.dat"}))
            << read_text_file(scratch.path("err"));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, ExportEnded,
                         testing::Values(Ending{"PlayerTerminated", true, SIGTERM},
                                         Ending{"PlayerKilled", true, SIGKILL},
                                         Ending{"SongtoolTerminated", false, SIGTERM},
                                         Ending{"SongtoolInterrupted", false, SIGINT},
                                         Ending{"SongtoolHungUp", false, SIGHUP},
                                         Ending{"SongtoolKilled", false, SIGKILL}),
                         [](const testing::TestParamInfo<Ending> &p) { return p.param.name; });

// A register log's render, in songtool alone, ended by a request: the
// unfinished file goes, the earlier one stays, and songtool ends by the
// signal that asked.
class LogRenderEnded : public testing::TestWithParam<Ending> {};

TEST_P(LogRenderEnded, LeavesTheEarlierFile) {
    const Ending &c = GetParam();
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.folder().empty());
    // A DBRAWOPL 0.1 capture of one note held for 20 hours.
    Bytes data = {0x20, 0x01, 0x23, 0x21, 0x43, 0x00, 0x63, 0xF0, 0xA0, 0x6B, 0xB0, 0x31};
    for (int i = 0; i < 1100; ++i)
        data.insert(data.end(), {0x01, 0xFF, 0xFF});
    Bytes dro = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L', 0, 0, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        dro.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
    dro.insert(dro.end(), {0, 0, 0, 0});
    dro.insert(dro.end(), data.begin(), data.end());
    scratch.write("long.dro", dro);
    scratch.write("out.flac", earlier);
    BackgroundProgram songtool({SONGTOOL_PATH, "render", "long.dro", "out.flac", "--longest", "21"},
                               scratch.folder());
    // Its unfinished file beside the target.
    ASSERT_TRUE(eventually([&] { return scratch.names().size() > 4; }, std::chrono::seconds(60)));
    kill(songtool.pid(), c.number);
    ASSERT_TRUE(songtool.wait());
    EXPECT_TRUE(ended_by(songtool.status(), c.number)) << songtool.status();
    EXPECT_EQ(read_text_file(scratch.path("out.flac")), earlier);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"err", "long.dro", "out", "out.flac"}))
        << read_text_file(scratch.path("err"));
}

INSTANTIATE_TEST_SUITE_P(Signals, LogRenderEnded,
                         testing::Values(Ending{"Terminated", false, SIGTERM},
                                         Ending{"Interrupted", false, SIGINT},
                                         Ending{"HungUp", false, SIGHUP}),
                         [](const testing::TestParamInfo<Ending> &p) { return p.param.name; });

} // namespace
