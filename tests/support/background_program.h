// SPDX-License-Identifier: MIT
// A program started without waiting for it, so that a test can act on it
// while it runs (send it a signal, watch its files): it runs in `folder`,
// standard input from /dev/null, standard output and error into the files
// `out` and `err` there, with `settings` added to the test's environment.
// It leaves no core file. A program still running when the object goes is
// killed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// What a status that waitpid gave says: the program exited with `code`, or
// was ended by signal `number`.
inline bool exited_with(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}
inline bool ended_by(int status, int number) {
    return WIFSIGNALED(status) && WTERMSIG(status) == number;
}

class BackgroundProgram {
  public:
    BackgroundProgram(const std::vector<std::string> &arguments, const std::string &folder,
                      const std::vector<std::pair<std::string, std::string>> &settings = {}) {
        pid_ = fork();
        if (pid_ != 0) return;
        if (chdir(folder.c_str()) != 0) _exit(126);
        int in = open("/dev/null", O_RDONLY);
        int out = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const auto &[name, value] : settings)
            setenv(name.c_str(), value.c_str(), 1);
        // A program ended by Ctrl-\ and its kind dumps no core.
        rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        std::vector<char *> argv;
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ~BackgroundProgram() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
    }
    BackgroundProgram(const BackgroundProgram &) = delete;
    BackgroundProgram &operator=(const BackgroundProgram &) = delete;

    pid_t pid() const { return pid_; }

    // Waits at most `limit` for the end; whether it came. The status is then
    // the one that waitpid gives.
    bool wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        if (ended_) return true;
        // The process's descriptor becomes readable when it ends.
        int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (process >= 0) {
            pollfd end = {process, POLLIN, 0};
            poll(&end, 1, static_cast<int>(limit.count()));
            close(process);
        }
        ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
        return ended_;
    }
    int status() const { return status_; }

  private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};
