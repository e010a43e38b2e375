// SPDX-License-Identifier: MIT
// The menu and the player it runs, in a real terminal (tmux): a request to
// end that reaches the menu while a tune plays (SIGTERM, SIGHUP, SIGINT) is
// passed on to the player, which stops the tune by its own way out, and the
// menu ends by it only once the player has ended; a menu that is killed
// outright leaves no player behind, the player stopping by itself.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "edge_songs.h"
#include "player/player_texts.h"
#include "support/processes.h"
#include "support/scratch_folder.h"
#include "support/tmux_session.h"
#include "support/vgm_reader.h"

namespace {

class MenuJob : public testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_FALSE(scratch_.folder().empty());
        scratch_.write("form-01.dat", song_of_notes(60));
        // The interpreter notes its process, the job's number, then runs the
        // command as the host's shell does.
        std::ofstream(file("comspec")) << "#!/bin/sh\necho $$ >job\nexec /bin/sh -c \"$2\"\n";
        chmod(file("comspec").c_str(), 0755);
        std::ofstream(file("run-menu"))
            << "export COMSPEC=./comspec TUNBOX_OUTPUT=sound,vgm:capture.vgm SDL_AUDIODRIVER=disk "
               "SDL_DISKAUDIOFILE=audio.raw\n"
               "stty -g >before\n"
               "sh -c 'echo $$ >menu; exec \"$0\"' '" SONGMENU_PATH "'\n"
               "echo $? >status.new && mv status.new status\n"
               "stty -g >after\n"
               "exec sleep 60\n";
        session_.start(scratch_.folder(), "sh run-menu");
        ASSERT_TRUE(eventually([&] {
            return session_.row(22) == std::string(13, ' ') + "Kies een letter";
        })) << session_.screen();
        menu_ = std::stoi(read_text_file(file("menu")));
        // Tune C plays: the player runs in the job, and the sound device has
        // taken a fifth of a second of its sound.
        session_.keys("c");
        ASSERT_TRUE(eventually([&] { return !read_text_file(file("job")).empty(); }));
        job_ = std::stoi(read_text_file(file("job")));
        ASSERT_TRUE(eventually([&] {
            struct stat info;
            return has_process(processes_in_group(job_), "tunbox") &&
                   stat(file("audio.raw").c_str(), &info) == 0 && info.st_size > 64 * 1024;
        }));
    }

    std::string file(const std::string &name) const { return scratch_.path(name); }
    bool menu_ended() const { return !read_text_file(file("status")).empty(); }

    // The player stopped the tune by its own way out: its start text and no
    // end text, and a capture whose last writes silence every voice.
    void expect_the_tune_stopped_as_by_escape() const {
        EXPECT_EQ(read_text_file(file("formset.dat")), playing_text);
        VgmFile capture = read_vgm(file("capture.vgm"));
        ASSERT_TRUE(capture.valid) << capture.error;
        ASSERT_FALSE(capture.writes.empty());
        EXPECT_EQ(capture.writes.back().reg, 0xB8);
    }

    ScratchFolder scratch_;
    TmuxSession session_;
    pid_t menu_ = 0;
    pid_t job_ = 0;
};

class MenuJobRequest : public MenuJob, public testing::WithParamInterface<int> {};

TEST_P(MenuJobRequest, ReachesThePlayerAndTheMenuEndsAfterIt) {
    int request = GetParam();
    kill(menu_, request);
    ASSERT_TRUE(eventually([&] { return menu_ended(); })) << session_.screen();
    // The menu has ended: nothing of its job is left.
    EXPECT_TRUE(processes_in_group(job_).empty());
    EXPECT_EQ(read_text_file(file("status")), std::to_string(128 + request) + "\n");
    expect_the_tune_stopped_as_by_escape();
    ASSERT_TRUE(eventually([&] { return !read_text_file(file("after")).empty(); }));
    EXPECT_EQ(read_text_file(file("after")), read_text_file(file("before")));
}

INSTANTIATE_TEST_SUITE_P(Requests, MenuJobRequest, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int> &p) {
                             return sigabbrev_np(p.param);
                         });

TEST_F(MenuJob, APlayerWhoseMenuIsKilledStopsByItself) {
    kill(menu_, SIGKILL);
    ASSERT_TRUE(eventually([&] { return processes_in_group(job_).empty(); })) << session_.screen();
    expect_the_tune_stopped_as_by_escape();
    // The player had the terminal: it gave it back as it had found it.
    EXPECT_EQ(session_.terminal_settings() + "\n", read_text_file(file("before")));
}

} // namespace
