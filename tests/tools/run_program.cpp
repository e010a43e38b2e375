#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {


} // namespace

ProgramResult run_program(const std::string &program, const std::vector<std::string> &arguments,
                          const std::vector<std::pair<std::string, std::string>> &settings) {
    int out_pipe[2], err_pipe[2];
    ProgramResult result;
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
    pid_t child = fork();
    if (child == 0) {
        int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        unsetenv("TUNBOX_OUTPUT");
        for (const auto &[name, value] : settings) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (pollfd &p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t got = read(p.fd, buffer, sizeof buffer);
            if (got > 0) {
                (&p == &fds[0] ? result.out : result.err).append(buffer, static_cast<size_t>(got));
            } else {
                close(p.fd);
                p.fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Tests run in processes of their own, in parallel: each process has a
// folder of its own, so that two tests never write the same file.
std::string scratch_path(const std::string &name) {
    static const std::string folder = [] {
        std::string path = std::string(TOOLS_SCRATCH_DIR) + "/process-" + std::to_string(getpid());
        mkdir(path.c_str(), 0755);
        return path;
    }();
    return folder + "/" + name;
}
