// SPDX-License-Identifier: MIT
// An export that fails or is ended half-way, through the real songtool and
// player: the earlier file under the target's name stays byte for byte,
// nothing is left beside it, and the player does not outlive songtool, nor
// leave its file when songtool is killed.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "hardening/edge_songs.h"
#include "platform/host/output_file.h"
#include "support/background_program.h"
#include "support/midi_fixtures.h"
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
            // The player writes the output under its one temporary name.
            struct stat info;
            return player > 0 && process_info(player).name == "tunbox" &&
                   stat(pc::temporary_path_of(scratch.path("out.vgm"), player).c_str(), &info) == 0;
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
    // Even a killed songtool's player ends, as by the break, and removes
    // its file.
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"err", "out", "out.vgm", "rest.dat"}))
        << read_text_file(scratch.path("err"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ExportEnded,
                         testing::Values(Ending{"PlayerTerminated", true, SIGTERM},
                                         Ending{"PlayerKilled", true, SIGKILL},
                                         Ending{"SongtoolTerminated", false, SIGTERM},
                                         Ending{"SongtoolInterrupted", false, SIGINT},
                                         Ending{"SongtoolHungUp", false, SIGHUP},
                                         Ending{"SongtoolKilled", false, SIGKILL}),
                         [](const testing::TestParamInfo<Ending> &p) { return p.param.name; });

// A MIDI file of several song images is exported by songtool's own run of
// the player: a request to end half-way fails it as it fails tunbox's run,
// songtool ending by it with the earlier file as it was and nothing beside.
TEST(ExportEnded, AWholeSongInProcessLeavesTheEarlierFile) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.folder().empty());
    scratch.write("long.mid", equal_notes_fixture(24000));
    scratch.write("out.wav", earlier);
    BackgroundProgram songtool({SONGTOOL_PATH, "render", "long.mid", "out.wav", "--no-level"},
                               scratch.folder());
    ASSERT_TRUE(eventually(
        [&] {
            struct stat info;
            return stat(pc::temporary_path_of(scratch.path("out.wav"), songtool.pid()).c_str(),
                        &info) == 0;
        },
        std::chrono::seconds(90)));
    kill(songtool.pid(), SIGTERM);
    ASSERT_TRUE(songtool.wait());
    EXPECT_TRUE(ended_by(songtool.status(), SIGTERM)) << songtool.status();
    EXPECT_EQ(read_text_file(scratch.path("out.wav")), earlier);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"err", "long.mid", "out", "out.wav"}))
        << read_text_file(scratch.path("err"));
}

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

// A VGM file rendered by the chip model alone, ended half-way by a
// request to end: it says so, ends by the request, and leaves the earlier
// file and nothing beside it.
TEST(VgmRenderEnded, SaysSoAndLeavesTheEarlierFile) {
    ScratchFolder scratch;
    // An hour of waits after the header: minutes of rendering.
    std::vector<uint8_t> vgm(0x100, 0);
    const uint8_t head[] = {'V', 'g', 'm', ' '};
    std::copy(std::begin(head), std::end(head), vgm.begin());
    auto put_le32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            vgm[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put_le32(0x08, 0x151);
    put_le32(0x34, 0x100 - 0x34);
    put_le32(0x50, 3579545);
    for (int i = 0; i < 3600 * 44100 / 65535; ++i)
        vgm.insert(vgm.end(), {0x61, 0xFF, 0xFF});
    vgm.push_back(0x66);
    put_le32(0x04, static_cast<uint32_t>(vgm.size() - 4));
    scratch.write("hour.vgm", vgm);
    scratch.write("out.wav", earlier);
    BackgroundProgram songtool({SONGTOOL_PATH, "render", "hour.vgm", "out.wav"}, scratch.folder());
    ASSERT_TRUE(eventually([&] {
        struct stat info;
        return stat(pc::temporary_path_of(scratch.path("out.wav"), songtool.pid()).c_str(),
                    &info) == 0 &&
               info.st_size > 0;
    }));
    kill(songtool.pid(), SIGTERM);
    ASSERT_TRUE(songtool.wait());
    EXPECT_TRUE(ended_by(songtool.status(), SIGTERM)) << songtool.status();
    EXPECT_EQ(read_text_file(scratch.path("err")),
              "songtool: hour.vgm: the render was ended by Terminated; nothing was written\n");
    EXPECT_EQ(read_text_file(scratch.path("out.wav")), earlier);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"err", "hour.vgm", "out", "out.wav"}));
}

} // namespace
