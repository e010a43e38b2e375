// SPDX-License-Identifier: MIT
#include "terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "host_signals.h"
#include "key_decoder.h"
#include "wall_clock.h"

namespace pc {

namespace {

struct Terminal {
    bool checked = false;
    bool is_terminal = false;
    volatile sig_atomic_t raw = 0; // in raw mode, set by this program
    bool handed_over = false;      // to a child program, in its normal mode
    termios saved{};               // the mode it had when the program took it
    KeyDecoder keys;               // the terminal's bytes become the PC's keys
};

Terminal terminal;

// Whether the terminal is the program's own to use now: its controlling
// terminal, with the program's process group in the foreground. A program
// in the background, or without a controlling terminal (under setsid),
// takes no keys from it and leaves its mode alone.
bool in_foreground() {
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground >= 0 && foreground == getpgrp();
}

// Raw mode, made from the mode that the terminal had when the program took
// it; with `afresh`, from the mode it has now.
void apply_raw_mode(bool afresh) {
    if (afresh && tcgetattr(STDIN_FILENO, &terminal.saved) != 0) return;
    termios raw = terminal.saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    terminal.raw = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    // The shell took the foreground meanwhile (another process of the job
    // stopped at a Ctrl-Z): the terminal is its own again at once.
    if (terminal.raw && !in_foreground()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
        terminal.raw = 0;
    }
}

void check_terminal() {
    if (terminal.checked) return;
    terminal.checked = true;
    terminal.is_terminal = isatty(STDIN_FILENO) != 0;
    if (!terminal.is_terminal) return;
    // Whatever ends or stops the program, the terminal is left in the mode
    // it had.
    signals_restore_on_end(terminal_restore);
    signals_restore_on_stop(terminal_restore);
}

// The terminal has hung up (its window was closed): the program takes the
// hangup that the terminal's end sends, once, as if it had come to it. It
// may not have: the end sends it to the session's leader, and to the
// foreground only once that leader has ended, so that a menu under a shell
// that does not pass it on, or whose foreground was its tune's, would wait
// for keys for ever. The player so stops its song as on a hangup, the menu
// ends, and a program under nohup goes on.
void take_the_hangup() {
    static bool taken = false;
    if (taken) return;
    taken = true;
    raise(SIGHUP);
}

// Raw mode on when the terminal is the program's to use: at the first look
// for a key (or the first in the foreground), and again after the program
// was stopped and continued, each time from the mode that it finds.
bool take_terminal() {
    if (!terminal.is_terminal || terminal.handed_over) return false;
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    // A terminal that has hung up answers every request with an error of
    // input and output.
    if (foreground < 0 && errno == EIO) take_the_hangup();
    if (foreground < 0 || foreground != getpgrp()) return false;
    if (signals_take_continue() || !terminal.raw) apply_raw_mode(true);
    return terminal.raw;
}

// Reads the terminal's bytes one by one until a whole key has come: what is
// typed beyond it stays in the terminal for whoever reads next, the program
// at its next look or the child it hands the terminal to.
void read_a_key() {
    while (!terminal.keys.ready(wall_clock_ms())) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) return;
        unsigned char byte;
        if (read(STDIN_FILENO, &byte, 1) != 1) return;
        terminal.keys.feed(byte, wall_clock_ms());
    }
}

} // namespace

bool terminal_in_foreground() { return in_foreground(); }

bool terminal_present() {
    check_terminal();
    return terminal.is_terminal;
}

bool terminal_key_waiting() {
    if (!terminal_present() || terminal.handed_over) return false;
    SignalsHeld held(SignalsHeld::Which::terminal_stops);
    if (!take_terminal()) return false;
    read_a_key();
    return terminal.keys.ready(wall_clock_ms());
}

int terminal_wait_fd() {
    // Nothing more is read while a key waits to be taken.
    if (!terminal.raw || terminal.handed_over || terminal.keys.ready(wall_clock_ms())) return -1;
    return in_foreground() ? STDIN_FILENO : -1;
}

uint64_t terminal_key_due_ms() { return terminal.keys.escape_due_ms(); }

uint8_t terminal_take_key() {
    if (!terminal_key_waiting()) return 0;
    return terminal.keys.take();
}

void terminal_restore() {
    if (!terminal.raw) return;
    // In the background the terminal is another's: it is not touched.
    SignalsHeld held(SignalsHeld::Which::terminal_stops);
    if (in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
    terminal.raw = 0;
}

void terminal_hand_over() {
    if (!terminal.raw) return;
    terminal_restore();
    terminal.handed_over = true;
}

void terminal_take_back() {
    if (!terminal.handed_over) return;
    terminal.handed_over = false;
    SignalsHeld held(SignalsHeld::Which::terminal_stops);
    // What was typed while the child ran and is still waiting was meant for
    // the child: it is dropped.
    if (in_foreground()) tcflush(STDIN_FILENO, TCIFLUSH);
    terminal.keys.clear();
    // Whatever mode the child left, the program's own comes back.
    if (in_foreground()) apply_raw_mode(false);
}

} // namespace pc
