// SPDX-License-Identifier: MIT
#include "child_job.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "host_signals.h"
#include "terminal.h"

namespace pc {

namespace {

struct Job {
    pid_t group = 0;
    bool gave_terminal = false;  // the job was given the terminal's foreground
    unsigned continues_seen = 0; // the menu's continuations taken to the job
    bool interpreter_ended = false;
    std::string program; // the name of the program that the command runs
};
Job job;

// Whether a process of `group` runs `program` (by the name the system keeps
// of it, its first 15 bytes).
bool group_runs(pid_t group, const std::string &program) {
    DIR *processes = opendir("/proc");
    if (!processes) return false;
    bool found = false;
    while (dirent *entry = readdir(processes)) {
        if (found || entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state parent group ...": the name may hold anything.
        size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long parent = 0, its_group = 0;
        rest >> state >> parent >> its_group;
        found = its_group == group && state != "Z" &&
                line.compare(open + 1, close - open - 1, program.substr(0, 15)) == 0;
    }
    closedir(processes);
    return found;
}

// The job is over once its interpreter has ended and no process of it runs
// the command's program: what else the interpreter left running (a stray
// `sleep &` of a COMSPEC script) is not waited for.
bool job_over() { return job.interpreter_ended && !group_runs(job.group, job.program); }

// Gives the terminal's foreground to `group`; the menu may be in the
// background meanwhile, where this would otherwise stop it.
void give_terminal_to(pid_t group) {
    sigset_t hold, before;
    sigemptyset(&hold);
    sigaddset(&hold, SIGTTOU);
    sigprocmask(SIG_BLOCK, &hold, &before);
    tcsetpgrp(STDIN_FILENO, group);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// A stop of the menu, however it comes, stops the job too.
void stop_the_job() {
    if (job.group > 0) killpg(job.group, SIGTSTP);
}

// The menu has the terminal's foreground while its job runs: the job gets it.
void hand_the_foreground_to_the_job() {
    SignalsHeld held(SignalsHeld::Which::terminal_stops);
    if (!terminal_in_foreground()) return;
    give_terminal_to(job.group);
    job.gave_terminal = true;
}

// The menu was continued: the job gets the terminal back when the menu has
// it, and goes on.
void continue_the_job() {
    hand_the_foreground_to_the_job();
    killpg(job.group, SIGCONT);
}

// The job was stopped (Ctrl-Z): the menu's own process group stops too, as
// Ctrl-Z would have stopped it without a job of the menu's (the shell above
// sees its job stopped and takes the terminal), unless the menu's parent
// ignores stops. The menu goes on when continued.
void relay_stop() {
    struct sigaction current;
    if (sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        killpg(job.group, SIGCONT);
        return;
    }
    kill(0, SIGTSTP);
}

} // namespace

void child_job_prepare(posix_spawnattr_t &attributes, posix_spawn_file_actions_t &actions) {
    // The menu adopts what the interpreter leaves behind, so that it can
    // wait for the whole job.
    static bool adopting = false;
    if (!adopting) adopting = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    // What earlier jobs left running and has ended since is reaped.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    signals_restore_on_stop(stop_the_job);
    short flags = 0;
    posix_spawnattr_getflags(&attributes, &flags);
    posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
    posix_spawnattr_setpgroup(&attributes, 0);
    job.gave_terminal = terminal_in_foreground();
    if (job.gave_terminal) posix_spawn_file_actions_addtcsetpgrp_np(&actions, STDIN_FILENO);
}

void child_job_started(pid_t child, const std::string &program) {
    job.group = child;
    job.program = program;
    job.continues_seen = signals_continues();
    signals_child_started(child);
}

bool child_job_ended(bool block) {
    for (;;) {
        if (signals_continues() != job.continues_seen) {
            job.continues_seen = signals_continues();
            continue_the_job();
        }
        int status;
        pid_t ended = waitpid(-job.group, &status, WUNTRACED | WNOHANG);
        if (ended == 0 && block && !job_over()) ended = waitpid(-job.group, &status, WUNTRACED);
        if (ended < 0 && errno == EINTR) {
            if (block) continue;
            return false;
        }
        if (ended < 0) return true; // no process of the job is left
        if (ended == 0) return job_over();
        if (WIFSTOPPED(status)) {
            relay_stop();
            continue;
        }
        // One process of the job has ended; the others are looked at at once.
        if (ended == job.group) job.interpreter_ended = true;
        block = false;
    }
}

void child_job_look() {
    if (job.group > 0) hand_the_foreground_to_the_job();
}

void child_job_finished() {
    signals_child_ended();
    // The foreground comes back from the job, and from a process group that
    // has ended: the child's own when it could not start the program (it
    // had taken the terminal first), or one that the job made. A group that
    // still lives (the shell's, when the menu was sent to the background)
    // keeps it.
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    bool ended = foreground > 0 && kill(-foreground, 0) != 0 && errno == ESRCH;
    if (job.gave_terminal && (foreground == job.group || ended)) give_terminal_to(getpgrp());
    job = Job{};
}

} // namespace pc
