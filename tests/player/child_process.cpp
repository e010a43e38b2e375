/*
 * Starts a program with posix_spawn under a rebuilt environment and gathers its two output streams
 * and its exit status. run_child builds the environment and argument arrays, opens a pipe for each
 * stream, spawns the child and closes its own write ends, then hands the read ends to drain. The
 * child is waited for after drain returns, because a child blocked on a full pipe could not exit.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char **environ;

namespace {

bool names_variable(const char *entry, const std::string &name) {
    // Equal first characters mean the entry is at least as long as the name, so the index is at
    // worst its final null. The '=' keeps a longer name such as TUNBOX_OUTPUT2 from matching.
    return strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

// Reads both pipes to their ends, whichever the child fills first.
void drain(int out_fd, int err_fd, ChildResult &result) {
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
                // poll passes over a negative descriptor, so the other pipe is still read to its
                // end.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

} // namespace

ChildResult run_child(const std::string &program, const std::vector<std::string> &arguments,
                      const std::vector<std::pair<std::string, std::string>> &settings) {
    ChildResult result;

    std::vector<std::string> env_text;
    for (char **entry = environ; *entry; ++entry) {
        if (names_variable(*entry, "TUNBOX_OUTPUT") || names_variable(*entry, "TUNBOX_TEST_FAULT"))
            continue;
        env_text.emplace_back(*entry);
    }
    for (const auto &[name, value] : settings) env_text.push_back(name + "=" + value);
    std::vector<char *> env;
    // The pointers lead into env_text, which must not grow from here on: a reallocation would
    // leave them dangling.
    for (std::string &text : env_text) env.push_back(text.data());
    env.push_back(nullptr);

    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &text : argv_text) argv.push_back(text.data());
    argv.push_back(nullptr);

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
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // While a write end stays open here, the read end never reports its end and drain would wait
    // for ever.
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
