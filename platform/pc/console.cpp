#include "console.h"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "emulated_pc.h"
#include "fm_card.h"
#include "machine.h"
#include "terminal.h"

namespace pc {

namespace {

struct PlacedKey {
    uint64_t time;
    uint8_t character;
};

struct Console {
    std::deque<PlacedKey> placed;  // in order of time
    bool shutdown_registered = false;
};

Console console;

// The break: Ctrl-C, or the request to end from outside (SIGTERM, SIGHUP).
// It comes to the program as an Escape key, so that a playing song stops by
// its own way out and the timer is always given back.
volatile sig_atomic_t break_pending = 0;
constexpr uint8_t escape_key = 27;

void on_break(int) { break_pending = 1; }

// A crash, or any other signal whose default is to end the program (the
// keyboard's quit, a broken pipe, a signal sent from outside), still leaves
// the terminal as it was found.
void on_fatal_signal(int signal_number) {
    terminal_restore();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void register_shutdown() {
    if (console.shutdown_registered) return;
    console.shutdown_registered = true;
    atexit(machine_shutdown);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(s, on_fatal_signal);
    // The other signals that end a program are taken only where nobody has
    // taken or ignored them before (the menu's screen, a parent that ignores
    // SIGPIPE, a test harness).
    for (int s : {SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                  SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT}) {
        struct sigaction current;
        if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(s, on_fatal_signal);
    }
}

// The DOS console services honour the break; the keyboard poll does not.
void watch_for_break() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, on_break);
}

} // namespace

void place_key(uint64_t time, uint8_t character) {
    auto at = console.placed.end();
    while (at != console.placed.begin() && std::prev(at)->time > time) --at;
    console.placed.insert(at, {time, character});
}

bool key_waiting() {
    register_shutdown();
    if (!console.placed.empty() && console.placed.front().time <= now()) return true;
    return terminal_key_waiting();
}

uint8_t take_key() {
    if (!console.placed.empty() && console.placed.front().time <= now()) {
        uint8_t character = console.placed.front().character;
        console.placed.pop_front();
        return character;
    }
    return terminal_take_key();
}

void machine_shutdown() {
    card_close();
    terminal_restore();
    fflush(stdout);
}

void console_reset() {
    console.placed.clear();
    break_pending = 0;
}

} // namespace pc

void write_stdout(const char *text) { fputs(text, stdout); }

void write_stderr(const char *text) {
    fputs(text, stderr);
    fflush(stderr);
}

bool console_key_waiting() {
    pc::watch_for_break();
    pc::idle();
    return pc::break_pending || pc::key_waiting();
}

uint8_t console_read_char() {
    pc::watch_for_break();
    while (!pc::break_pending && !pc::key_waiting()) pc::idle();
    if (pc::break_pending) {
        pc::break_pending = 0;
        return pc::escape_key;
    }
    return pc::take_key();
}

void dos_exit(int status) {
    pc::machine_shutdown();
    exit(status);
}
