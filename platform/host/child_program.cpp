// SPDX-License-Identifier: MIT
#include "platform/host/child_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc {

namespace {

constexpr int end_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t end_signal_count = sizeof end_signals / sizeof end_signals[0];

// The requests to end that came while a child ran, and the last of them.
volatile sig_atomic_t end_requests = 0;
volatile sig_atomic_t end_request_number = 0;

void note_end_request(int number) {
    end_request_number = number;
    end_requests = end_requests + 1;
}

} // namespace

ChildRun::ChildRun(EndRequests requests) {
    end_request_number = 0;
    end_requests = 0;
    struct sigaction taken = {};
    taken.sa_handler = requests == EndRequests::ignored ? SIG_IGN : note_end_request;
    sigemptyset(&taken.sa_mask);
    sigset_t held;
    sigemptyset(&held);
    for (size_t i = 0; i < end_signal_count; ++i) {
        sigaction(end_signals[i], &taken, &saved_[i]);
        sigaddset(&held, end_signals[i]);
    }
    // Noted requests are held back outside the waits, which they wake.
    sigprocmask(requests == EndRequests::passed_on ? SIG_BLOCK : SIG_SETMASK,
                requests == EndRequests::passed_on ? &held : nullptr, &saved_mask_);
    waking_ = saved_mask_;
    for (int number : end_signals)
        sigdelset(&waking_, number);
}

ChildRun::~ChildRun() { restore(); }

void ChildRun::restore() {
    if (restored_) return;
    restored_ = true;
    for (size_t i = 0; i < end_signal_count; ++i)
        sigaction(end_signals[i], &saved_[i], nullptr);
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
}

int ChildRun::start(const ChildProgram &child) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(child.program.c_str()));
    for (const std::string &argument : child.arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    child_ = fork();
    if (child_ < 0) return errno;
    if (child_ > 0) return 0;
    if (child.ends_with_parent) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
    }
    restore();
    if (child.input_from_null) {
        int null_in = open("/dev/null", O_RDONLY);
        if (null_in >= 0) dup2(null_in, 0);
    }
    if (child.output >= 0) dup2(child.output, 1);
    // dup2 onto itself would keep the descriptor's close-on-exec.
    if (child.descriptor_3 == 3) fcntl(3, F_SETFD, 0);
    if (child.descriptor_3 >= 0 && child.descriptor_3 != 3) dup2(child.descriptor_3, 3);
    for (const auto &[name, value] : child.environment)
        setenv(name.c_str(), value.c_str(), 1);
    execv(child.program.c_str(), argv.data());
    fprintf(stderr, "%s: %s\n", child.cannot_run.c_str(), strerror(errno));
    _exit(127);
}

void ChildRun::pass_on_requests() {
    if (end_requests == passed_on_) return;
    passed_on_ = end_requests;
    if (child_ > 0) kill(child_, end_request_number);
}

int ChildRun::wait_readable(int descriptor, const timespec *timeout) {
    pollfd readable{descriptor, POLLIN, 0};
    return wait_readable(&readable, 1, timeout);
}

int ChildRun::wait_readable(pollfd *descriptors, nfds_t count, const timespec *timeout) {
    pass_on_requests();
    return ppoll(descriptors, count, timeout, &waking_);
}

int ChildRun::wait_for_end() {
    int status = 0;
    while (child_ > 0 && waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int ChildRun::end_request() const { return end_request_number; }

} // namespace pc
