// SPDX-License-Identifier: MIT
// A child program that this program starts and waits for, in its own
// process group (as songtool runs the player), and what becomes of the
// requests to end (the break, SIGTERM and SIGHUP) that reach this program
// meanwhile. They are taken from before the child starts to after it has
// ended, so that none can end this program and leave the child running:
// either ignored, the child's alone to answer (it shares the terminal and
// its keys), or noted and passed on to the child, which this program then
// waits for. The child gets the dispositions and the signal mask as they
// were. A menu's job, with a process group and the terminal of its own, is
// child_job.h's.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <string>
#include <utility>
#include <vector>

namespace pc {

struct ChildProgram {
    std::string program;
    std::vector<std::string> arguments;                           // after the program's name
    std::vector<std::pair<std::string, std::string>> environment; // set in the child's
    bool input_from_null = false;                                 // standard input from /dev/null
    int output = -1;       // a descriptor that becomes its standard output
    int descriptor_3 = -1; // a descriptor that it inherits as 3
    // Sent SIGTERM when this program goes, however it goes (SIGKILL too), so
    // that it ends as asked to and cleans up.
    bool ends_with_parent = false;
    // Written to standard error, with the reason, when the program cannot run.
    std::string cannot_run;
};

enum class EndRequests { ignored, passed_on };

class ChildRun {
  public:
    explicit ChildRun(EndRequests requests);
    ~ChildRun();
    ChildRun(const ChildRun &) = delete;
    ChildRun &operator=(const ChildRun &) = delete;

    // Starts the child: 0, or the error number of the failed fork. A child
    // that cannot run the program ends with status 127.
    int start(const ChildProgram &child);
    pid_t pid() const { return child_; }
    // Waits for `descriptor` to have something to read, or for `timeout`
    // (none: for ever), woken by a request to end; the requests that came
    // are passed on to the child first. As poll returns.
    int wait_readable(int descriptor, const timespec *timeout);
    // The same for several descriptors, as poll takes them.
    int wait_readable(pollfd *descriptors, nfds_t count, const timespec *timeout);
    // Waits for the child to end: its status, as waitpid gives it. The
    // dispositions and the mask come back when the run goes, so that a
    // request that comes meanwhile waits until this program has cleaned up.
    int wait_for_end();
    // The last request to end that was passed on to the child, or 0.
    int end_request() const;

  private:
    void restore();
    void pass_on_requests();

    pid_t child_ = -1;
    bool restored_ = false;
    int passed_on_ = 0;
    struct sigaction saved_[3];
    sigset_t saved_mask_;
    sigset_t waking_;
};

} // namespace pc
