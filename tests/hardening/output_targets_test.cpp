// SPDX-License-Identifier: MIT
// What the card's output files do to the target they are given, through the
// real player: a symbolic link is written through (the file it names made
// when it dangles), links that go round and a name too long for its folder
// are refused before the song plays, a replaced file keeps its owner and
// its hard links, and a file-size limit ends the run as a full disk does.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "edge_songs.h"
#include "player/player_texts.h"
#include "support/background_program.h"
#include "support/scratch_folder.h"
#include "support/tmux_session.h"
#include "support/vgm_reader.h"

namespace {

// A run of the player on a two-second song with one VGM output.
struct TargetRun {
    int status;
    std::string err;
};

TargetRun play_into(const ScratchFolder &scratch, const std::string &target,
                    const std::string &song = "song.dat", const std::string &more_outputs = "") {
    BackgroundProgram player({TUNBOX_PATH, song}, scratch.folder(),
                             {{"TUNBOX_OUTPUT", "vgm:" + target + more_outputs}});
    if (!player.wait()) return {-1, "still running"};
    return {WIFEXITED(player.status()) ? WEXITSTATUS(player.status()) : -1,
            read_text_file(scratch.path("err"))};
}

struct LinkCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> links; // name, what it points to
    const char *target;
    const char *written; // the file that gets the capture
};

void PrintTo(const LinkCase &c, std::ostream *os) { *os << c.name; }

class OutputThroughLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(OutputThroughLinks, WritesTheFileTheLinkNamesAndKeepsTheLink) {
    ScratchFolder scratch;
    scratch.write("song.dat", song_of_notes(2));
    std::filesystem::create_directory(scratch.path("sub"));
    for (const auto &[name, to] : GetParam().links)
        std::filesystem::create_symlink(to, scratch.path(name));
    TargetRun run = play_into(scratch, GetParam().target);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(read_vgm(scratch.path(GetParam().written)).valid);
    for (const auto &link : GetParam().links)
        EXPECT_TRUE(std::filesystem::is_symlink(scratch.path(link.first))) << link.first;
}

INSTANTIATE_TEST_SUITE_P(
    Links, OutputThroughLinks,
    testing::Values(LinkCase{"Dangling", {{"dang", "new.vgm"}}, "dang", "new.vgm"},
                    LinkCase{
                        "DanglingIntoAFolder", {{"dang", "sub/new.vgm"}}, "dang", "sub/new.vgm"},
                    LinkCase{"ChainEndingDangling",
                             {{"first", "sub/second"}, {"sub/second", "../last.vgm"}},
                             "first",
                             "last.vgm"}),
    [](const testing::TestParamInfo<LinkCase> &p) { return p.param.name; });

// Refused at once, as the player opens its outputs and before the song
// plays: a song of hours would otherwise be rendered first.
TEST(OutputTargets, LinksThatGoRoundAndOverlongNamesAreRefusedBeforePlay) {
    ScratchFolder scratch;
    scratch.write("long.dat", song_with_a_wait());
    std::filesystem::create_symlink("loop2", scratch.path("loop1"));
    std::filesystem::create_symlink("loop1", scratch.path("loop2"));
    const std::string overlong = std::string(300, 'x') + ".vgm";
    for (const auto &[target, reason] :
         {std::pair<std::string, std::string>{"loop1", "Too many levels of symbolic links"},
          {overlong, "File name too long"}}) {
        TargetRun run = play_into(scratch, target, "long.dat");
        EXPECT_EQ(run.status, 1) << reason;
        EXPECT_NE(run.err.find("cannot create " + target + ": " + reason), std::string::npos)
            << run.err;
        EXPECT_EQ(read_text_file(scratch.path("out")), board_not_found_text);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.path("loop1")));
    // A dangling link and the file it would make are one output.
    std::filesystem::create_symlink("new.wav", scratch.path("dang"));
    TargetRun twice = play_into(scratch, "new.wav", "long.dat", ",wav:dang");
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("two outputs name the same file, dang"), std::string::npos)
        << twice.err;
}

// A replaced file keeps its owner and group (the tests may give them only
// as root); one with two hard links is written into, so both names show
// the new capture.
TEST(OutputTargets, AReplacedFileKeepsItsOwnerAndItsHardLinks) {
    ScratchFolder scratch;
    scratch.write("song.dat", song_of_notes(2));
    scratch.write("owned.vgm", "earlier");
    scratch.write("linked.vgm", "earlier");
    ASSERT_EQ(link(scratch.path("linked.vgm").c_str(), scratch.path("other.vgm").c_str()), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(scratch.path("owned.vgm").c_str(), 4321, 4322), 0);
    }

    ASSERT_EQ(play_into(scratch, "owned.vgm").status, 0);
    struct stat owned;
    ASSERT_EQ(stat(scratch.path("owned.vgm").c_str(), &owned), 0);
    EXPECT_EQ(owned.st_uid, root ? 4321u : geteuid());
    EXPECT_EQ(owned.st_gid, root ? 4322u : getegid());

    struct stat before, after, other;
    ASSERT_EQ(stat(scratch.path("linked.vgm").c_str(), &before), 0);
    ASSERT_EQ(play_into(scratch, "linked.vgm").status, 0);
    ASSERT_EQ(stat(scratch.path("linked.vgm").c_str(), &after), 0);
    ASSERT_EQ(stat(scratch.path("other.vgm").c_str(), &other), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(other.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_TRUE(read_vgm(scratch.path("other.vgm")).valid);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"err", "linked.vgm", "other.vgm", "out",
                                                         "owned.vgm", "song.dat"}));
}

// Past the file-size limit a write fails as on a full disk: status 1 and
// the line that names the file, not death by SIGXFSZ; the earlier file stays.
TEST(OutputTargets, AFileSizeLimitEndsTheRunWithStatusOne) {
    ScratchFolder scratch;
    scratch.write("song.dat", song_of_notes(60));
    for (const char *kind : {"wav", "vgm"}) {
        const std::string target = std::string("x.") + kind;
        scratch.write(target, "earlier");
        const std::string command = "cd '" + scratch.folder() +
                                    "' && ulimit -f 8 && TUNBOX_OUTPUT=" + kind + ":" + target +
                                    " '" TUNBOX_PATH "' song.dat >/dev/null 2>err; echo $? >status";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(read_text_file(scratch.path("status")), "1\n") << kind;
        EXPECT_EQ(read_text_file(scratch.path("err")),
                  "FM card: cannot write " + target + ": File too large\n");
        EXPECT_EQ(read_text_file(scratch.path(target)), "earlier");
    }
}

} // namespace
