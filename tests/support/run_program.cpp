// SPDX-License-Identifier: MIT
#include "support/run_program.h"
#include "support/scratch_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char **environ;

namespace {

bool names_variable(const char *entry, const std::string &name) {
    return strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

std::vector<std::string>
child_environment(const std::vector<std::pair<std::string, std::string>> &settings) {
    std::vector<std::string> names = {"TUNBOX_OUTPUT", "TUNBOX_TEST_FAULT", "TMUX"};
    for (const auto &setting : settings)
        names.push_back(setting.first);
    std::vector<std::string> variables;
    for (char **entry = environ; *entry; ++entry) {
        bool dropped = false;
        for (const std::string &name : names)
            dropped = dropped || names_variable(*entry, name);
        if (!dropped) variables.emplace_back(*entry);
    }
    for (const auto &[name, value] : settings)
        variables.push_back(name + "=" + value);
    return variables;
}

std::vector<char *> pointers(std::vector<std::string> &texts) {
    std::vector<char *> list;
    for (std::string &text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Reads both pipes to their ends, whichever the child fills first.
void drain(int out_fd, int err_fd, ProgramResult &result) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string *into[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

} // namespace

ProgramResult run_program(const std::string &program, const std::vector<std::string> &arguments,
                          const std::vector<std::pair<std::string, std::string>> &settings) {
    ProgramResult result;
    std::vector<std::string> variables = child_environment(settings);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());

    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, pointers(words).data(),
                               pointers(variables).data());
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        result.err = std::string("cannot start: ") + strerror(spawned);
        return result;
    }

    drain(out_pipe[0], err_pipe[0], result);
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
        result.status = WEXITSTATUS(wait_status);
    return result;
}

std::string program_output(const std::vector<std::string> &command) {
    return run_program(command[0], {command.begin() + 1, command.end()}).out;
}
