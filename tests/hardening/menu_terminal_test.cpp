// SPDX-License-Identifier: MIT
// songmenu in a real terminal (tmux) against children that go wrong: one
// that kills itself, one that crashes, one that leaves the terminal in raw
// mode. The menu draws its list again with the terminal back in the menu's
// own mode, and at its end the terminal is as it was before it started.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_folder.h"
#include "support/tmux_session.h"

namespace {

struct BadChild {
    const char *name;
    const char *script;
};

void PrintTo(const BadChild &c, std::ostream *os) { *os << c.name; }

class MenuTerminalChild : public testing::TestWithParam<BadChild> {
  protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_FALSE(scratch_.folder().empty());
    }

    std::string file(const std::string &name) const { return scratch_.path(name); }

    bool waiting_with_the_list() const {
        return session_.row(4) ==
                   std::string(18, ' ') + "ADLIB / SOUNDBLASTER   MOVIE  &  TV   SONGS" &&
               session_.row(19) ==
                   std::string(19, ' ') + "M - Theme from 'Exodus'           S - STOP" &&
               session_.row(22) == std::string(13, ' ') + "Kies een letter";
    }

    ScratchFolder scratch_;
    TmuxSession session_;
};

TEST_P(MenuTerminalChild, ListComesBackInTheMenusOwnTerminalMode) {
    std::ofstream(file("comspec")) << "#!/bin/sh\necho ran >>" << file("calls") << "\n"
                                   << GetParam().script << "\n";
    chmod(file("comspec").c_str(), 0755);
    std::ofstream(file("run-menu")) << "export COMSPEC='" << file("comspec") << "'\n"
                                    << "stty -g >before\n"
                                       "'" SONGMENU_PATH "'\n"
                                       "echo $? >status.new && mv status.new status\n"
                                       "stty -g >after\n"
                                       "exec sleep 60\n";
    session_.start(scratch_.folder(), "sh run-menu");
    ASSERT_TRUE(eventually([&] { return waiting_with_the_list(); })) << session_.screen();
    std::string menu_mode = session_.terminal_settings();

    session_.keys("a");
    ASSERT_TRUE(eventually([&] { return !read_text_file(file("calls")).empty(); }));
    EXPECT_TRUE(eventually([&] {
        return waiting_with_the_list() && session_.terminal_settings() == menu_mode;
    })) << session_.screen()
        << "\n"
        << session_.terminal_settings() << "\n"
        << menu_mode;

    // The menu still takes its keys; a second tune, then the end.
    session_.keys("c");
    EXPECT_TRUE(eventually([&] { return read_text_file(file("calls")) == "ran\nran\n"; }));
    EXPECT_TRUE(eventually(
        [&] { return waiting_with_the_list() && session_.terminal_settings() == menu_mode; }));
    session_.keys("S");
    ASSERT_TRUE(eventually([&] { return !read_text_file(file("after")).empty(); }))
        << session_.screen();
    EXPECT_EQ(read_text_file(file("status")), "0\n");
    EXPECT_EQ(read_text_file(file("after")), read_text_file(file("before")));
    EXPECT_EQ(session_.row(1), "Dit programma is gemaakt door de tunbox-ploeg.");
}

INSTANTIATE_TEST_SUITE_P(Children, MenuTerminalChild,
                         testing::Values(BadChild{"KillsItself", "kill -KILL $$"},
                                         BadChild{"Crashes", "kill -SEGV $$"},
                                         BadChild{"LeavesTheTerminalRaw", "stty raw -echo"}),
                         [](const testing::TestParamInfo<BadChild> &p) { return p.param.name; });

} // namespace
