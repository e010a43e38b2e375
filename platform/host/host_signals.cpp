// SPDX-License-Identifier: MIT
#include "host_signals.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <initializer_list>

namespace pc {

namespace {

volatile sig_atomic_t break_noted = 0;
// The signal that noted the break (0: none, or a reason of the machine's own).
volatile sig_atomic_t break_signal = 0;
volatile sig_atomic_t resize_noted = 0;
// A signal that ends the program once it has finished its files (0: none).
volatile sig_atomic_t ending_noted = 0;
volatile sig_atomic_t continue_noted = 0;

// The steps that put the host in order before the program ends, and those
// that give the terminal back before it stops.
constexpr int step_capacity = 4;
struct Steps {
    RestoreStep step[step_capacity];
    volatile sig_atomic_t count = 0;

    void add(RestoreStep given) {
        for (int i = 0; i < count; ++i)
            if (step[i] == given) return;
        if (count == step_capacity) return;
        step[count] = given;
        count = count + 1;
    }
    void run() const {
        for (int i = 0; i < count; ++i)
            step[i]();
    }
};
Steps end_steps, stop_steps;

// The signals that come from a fault of the program itself: they always
// restore the host, whoever took them before.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Every other signal whose default ends the program.
constexpr int ending_signals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGTRAP,  SIGSYS,
                                  SIGXCPU,   SIGXFSZ, SIGPIPE, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int break_signals[] = {SIGINT, SIGTERM, SIGHUP};
// Those that, while the break is watched, stop the program as the break does
// and end it once it has put its files in order: all but the break and the
// two that tell of a fault (a breakpoint, a bad system call).
constexpr int deferred_signals[] = {SIGQUIT, SIGXCPU,   SIGXFSZ, SIGPIPE, SIGUSR1, SIGUSR2,
                                    SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

// The real-time signals end the program by default too, and are deferred
// and passed on as those above are; their range is told at run time (the C
// library keeps some for itself).
template <typename Step> void for_each_real_time_signal(Step step) {
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        step(number);
}

void take(int number, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

bool untaken(int number) {
    struct sigaction current;
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

void on_ending_signal(int number) {
    end_steps.run();
    signal(number, SIG_DFL);
    raise(number);
}

volatile sig_atomic_t continue_count = 0;

// Gives the terminal back and stops; runs on when continued. The stop is
// blocked while this handler runs, so it is let through for the stop itself.
// A continuation that comes while the steps run (the shell's fg or bg
// before the program has stopped, or after a stop of its own in a step) has
// already answered this stop: stopping now would wait for one that never
// comes.
void on_stop(int) {
    int saved_errno = errno;
    const sig_atomic_t continues_before = continue_count;
    stop_steps.run();
    if (continue_count != continues_before) {
        errno = saved_errno;
        return;
    }
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    // Continued: the next stop comes here again.
    take(SIGTSTP, on_stop);
    errno = saved_errno;
}

void on_continue(int) {
    continue_noted = 1;
    resize_noted = 1;
    continue_count = continue_count + 1;
}

// The child program's job while one runs (its process group; 0: none),
// and what the signals passed on to it did before.
volatile sig_atomic_t job_group = 0;
constexpr int passed_on_count = sizeof break_signals / sizeof break_signals[0] +
                                sizeof deferred_signals / sizeof deferred_signals[0] + NSIG;
struct PassedOn {
    int number;
    struct sigaction before;
    bool taken;
};
PassedOn passed_on[passed_on_count];

void on_signal_for_job(int number) {
    int saved_errno = errno;
    if (job_group > 0) killpg(job_group, number);
    if (!ending_noted) ending_noted = number;
    errno = saved_errno;
}

void on_break(int number) {
    break_noted = 1;
    break_signal = number;
}
void on_deferred_signal(int number) {
    if (!ending_noted) ending_noted = number;
    break_noted = 1;
}
void on_resize(int) { resize_noted = 1; }

} // namespace

void signals_restore_on_end(RestoreStep step) {
    static bool taken = false;
    if (step) end_steps.add(step);
    if (taken) return;
    taken = true;
    for (int number : crash_signals)
        take(number, on_ending_signal);
    auto restoring = [](int number) {
        if (untaken(number)) take(number, on_ending_signal);
    };
    for (int number : ending_signals)
        restoring(number);
    for_each_real_time_signal(restoring);
}

void signals_watch_break() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    // What the program's parent ignores stays ignored: a hangup under nohup,
    // Ctrl-C for a job in the background of a shell without job control.
    for (int number : break_signals) {
        struct sigaction current;
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        take(number, on_break);
    }
    // Taken from the restoring handler, or where nobody has taken them.
    auto defer = [](int number) {
        struct sigaction current;
        if (sigaction(number, nullptr, &current) != 0) return;
        if (current.sa_handler == SIG_DFL || current.sa_handler == on_ending_signal)
            take(number, on_deferred_signal);
    };
    for (int number : deferred_signals)
        defer(number);
    for_each_real_time_signal(defer);
}

void signals_end_as_noted() {
    int number = ending_noted;
    if (!number) return;
    end_steps.run();
    signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
}

int signals_break_signal() { return break_signal; }

bool signals_break_pending() { return break_noted != 0; }

void signals_note_break() { break_noted = 1; }

bool signals_take_break() {
    if (!break_noted) return false;
    break_noted = 0;
    return true;
}

void signals_watch_resize() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    if (untaken(SIGWINCH)) take(SIGWINCH, on_resize);
}

bool signals_take_resize() {
    if (!resize_noted) return false;
    resize_noted = 0;
    return true;
}

void signals_restore_on_stop(RestoreStep step) {
    static bool taken = false;
    if (step) stop_steps.add(step);
    if (taken) return;
    taken = true;
    if (untaken(SIGTSTP)) take(SIGTSTP, on_stop);
    take(SIGCONT, on_continue);
}

bool signals_take_continue() {
    if (!continue_noted) return false;
    continue_noted = 0;
    return true;
}

void signals_child_started(int job) {
    job_group = job;
    int i = 0;
    auto pass_on = [&](int number) {
        PassedOn &entry = passed_on[i++];
        entry.number = number;
        entry.taken = false;
        if (sigaction(number, nullptr, &entry.before) != 0) return;
        // What the program's parent ignores stays ignored.
        if (entry.before.sa_handler == SIG_IGN) return;
        take(number, on_signal_for_job);
        entry.taken = true;
    };
    for (int number : break_signals)
        pass_on(number);
    for (int number : deferred_signals)
        pass_on(number);
    for_each_real_time_signal(pass_on);
}

void signals_child_ended() {
    for (PassedOn &entry : passed_on) {
        if (entry.taken) sigaction(entry.number, &entry.before, nullptr);
        entry.taken = false;
    }
    job_group = 0;
}

unsigned signals_continues() { return static_cast<unsigned>(continue_count); }

void signals_reset() {
    break_noted = 0;
    break_signal = 0;
    ending_noted = 0;
    continue_noted = 0;
    resize_noted = 0;
}

SignalsHeld::SignalsHeld(Which which) {
    sigset_t held;
    if (which == Which::all) {
        sigfillset(&held);
    } else {
        sigemptyset(&held);
        for (int number : {SIGTSTP, SIGTTIN, SIGTTOU})
            sigaddset(&held, number);
    }
    pthread_sigmask(SIG_BLOCK, &held, &before_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

} // namespace pc
