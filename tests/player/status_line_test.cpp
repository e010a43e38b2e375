// SPDX-License-Identifier: MIT
// What is playing, in a real terminal (tmux): tunbox started from a shell
// keeps one line on the terminal's bottom row while it plays, with the
// song's title, the time played and the song's length (the player's own,
// as the song tools take it), the sound switch and the keys; the line is
// gone at the end, and the terminal is as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/scratch_folder.h"
#include "support/tmux_session.h"
#include "tools/analysis/player_run.h"

namespace {

// m:ss of a length in timer input clocks.
std::string minutes_and_seconds(uint64_t clocks) {
    uint64_t seconds = clocks / 1193182;
    char text[16];
    snprintf(text, sizeof text, "%llu:%02llu", (unsigned long long)(seconds / 60),
             (unsigned long long)(seconds % 60));
    return text;
}

class StatusLine : public testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    }
    ScratchFolder scratch;
    TmuxSession session;
};

TEST_F(StatusLine, ShowsWhatPlaysFromTheShellAndGoesAtTheEnd) {
    std::string song = std::string(SONGS_DIR) + "/form-01.dat";
    std::filesystem::copy_file(song, scratch.path("form-01.dat"));
    std::ifstream file(song, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    songtool::PlayerRun walk = songtool::run_player(bytes);
    std::string length = minutes_and_seconds(walk.end_clock - walk.start_clock);

    scratch.write("run-player",
                  std::string("export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null\n"
                              "stty -g >before\n"
                              "'" TUNBOX_PATH "' form-01.dat >out\n"
                              "echo $? >status.new && mv status.new status\n"
                              "stty -g >after\n"
                              "exec sleep 60\n"));
    session.start(scratch.folder(), "sh run-player");
    const std::string title = "The Entertainer (Scott Joplin, 1902)";
    auto bottom = [&] { return session.row(25); };
    ASSERT_TRUE(eventually([&] {
        return bottom().rfind(title + "  0:0", 0) == 0 &&
               bottom().find(" / " + length + "  Esc: stop  S: sound off") != std::string::npos;
    })) << session.screen();
    // The time runs, about once a second.
    std::string before = bottom();
    EXPECT_TRUE(eventually([&] { return bottom() != before; }, std::chrono::seconds(3)));

    // Alt-S is not S: only the S after it switches the sound off.
    session.keys("M-s S");
    EXPECT_TRUE(eventually([&] {
        return bottom().find("  SOUND OFF  Esc: stop  S: sound on") != std::string::npos;
    })) << session.screen();
    session.keys("s");
    EXPECT_TRUE(eventually([&] { return bottom().find("S: sound off") != std::string::npos; }));

    session.keys("Escape");
    ASSERT_TRUE(eventually([&] { return !read_text_file(scratch.path("after")).empty(); }))
        << session.screen();
    EXPECT_EQ(read_text_file(scratch.path("status")), "0\n");
    EXPECT_EQ(read_text_file(scratch.path("after")), read_text_file(scratch.path("before")));
    // Standard output holds the player's texts alone; the line is gone.
    EXPECT_EQ(read_text_file(scratch.path("out")), "\n" + std::string(38, ' ') + "\n");
    EXPECT_EQ(session.screen().find("Esc: stop"), std::string::npos) << session.screen();
    EXPECT_EQ(bottom(), "");
}

} // namespace
