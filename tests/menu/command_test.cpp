// SPDX-License-Identifier: MIT
// The command interpreter as the menu starts it: its arguments, the
// environment and signals that the child gets, the length limit, and the
// host's shell when COMSPEC names none.
#include <signal.h>
#include <unistd.h>

#include "menu_fixture.h"

namespace {

class MenuCommand : public MenuTest {};

std::string own_folder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

TEST_F(MenuCommand, InterpreterGetsSlashCAndTheCommandWithTheMenusEnvironment) {
    setenv("TUNBOX_OUTPUT", "none", 1);
    EXPECT_EQ(run_command("tunbox form-03.dat >formset.dat"), command_ran);
    unsetenv("TUNBOX_OUTPUT");
    std::vector<RecordedCall> given = calls();
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].arguments,
              (std::vector<std::string>{"/C", "tunbox form-03.dat >formset.dat"}));
    // The player beside the running program is found first.
    EXPECT_EQ(given[0].path_head, own_folder());
    EXPECT_EQ(given[0].output, "none");
    // The child can be interrupted from the keyboard, as a shell's child can.
    constexpr unsigned long interrupt_and_quit = 1ul << (SIGINT - 1) | 1ul << (SIGQUIT - 1);
    EXPECT_EQ(given[0].ignored_signals & interrupt_and_quit, 0u);
}

// The child runs as a job of its own, a process group that the keyboard's
// signals reach alone; the menu's own signals are as before afterwards.
TEST_F(MenuCommand, TheChildRunsAsAJobOfItsOwn) {
    struct sigaction before;
    sigaction(SIGTERM, nullptr, &before);
    write_interpreter(recorder, "echo \"job $$ $(cut -d' ' -f5 /proc/$$/stat)\" >>\"$0.log\"");
    EXPECT_EQ(run_command("tunbox form-01.dat >formset.dat"), command_ran);
    std::ifstream log(recorder + ".log");
    std::string word;
    long pid = 0, group = 0;
    while (log >> word)
        if (word == "job") log >> pid >> group;
    ASSERT_NE(pid, 0);
    EXPECT_EQ(group, pid);
    EXPECT_NE(group, getpgrp());
    struct sigaction after;
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(MenuCommand, CommandsOfMoreThan124CharactersAreRefused) {
    std::string longest(124, 'x');
    EXPECT_EQ(run_command(longest.c_str()), command_ran);
    EXPECT_EQ(run_command((longest + "x").c_str()), command_refused);
    std::vector<RecordedCall> given = calls();
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].arguments, (std::vector<std::string>{"/C", longest}));
}

// Without a COMSPEC (unset, or set to nothing as DOS's SET leaves it) the
// host's shell runs the command, redirection included.
class MenuHostShell : public MenuTest, public testing::WithParamInterface<bool> {};

TEST_P(MenuHostShell, RunsTheCommandWithShDashC) {
    if (GetParam())
        setenv("COMSPEC", "", 1);
    else
        unsetenv("COMSPEC");
    std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    EXPECT_EQ(run_command("echo \"$0\" $# \"${PATH%%:*}\" >formset.dat"), command_ran);
    // The same command twice: the file holds the last run only.
    EXPECT_EQ(run_command("echo \"$0\" $# \"${PATH%%:*}\" >formset.dat"), command_ran);
    ASSERT_EQ(chdir(here.c_str()), 0);
    std::ifstream file(folder + "/formset.dat");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "/bin/sh 0 " + own_folder() + "\n");
}

INSTANTIATE_TEST_SUITE_P(Comspec, MenuHostShell, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &param) {
                             return param.param ? "SetToNothing" : "Unset";
                         });

} // namespace
