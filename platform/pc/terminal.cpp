#include "terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "host_signals.h"
#include "key_decoder.h"
#include "wall_clock.h"

namespace pc {

namespace {

struct Terminal {
    bool checked = false;
    bool is_terminal = false;
    bool raw = false;
    bool handed_over = false; // to a child program, in its normal mode
    termios saved{};
    KeyDecoder keys; // the terminal's bytes become the PC's keys
};

Terminal terminal;

void apply_raw_mode() {
    termios raw = terminal.saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    terminal.raw = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void enter_raw_mode() {
    if (terminal.checked) return;
    terminal.checked = true;
    terminal.is_terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &terminal.saved) == 0;
    if (!terminal.is_terminal) return;
    // Whatever ends the program, the terminal is left in its normal mode.
    signals_restore_on_end(terminal_restore);
    apply_raw_mode();
}

// Hands every byte that the terminal has sent to the key decoder.
void read_pending_bytes() {
    for (;;) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) return;
        unsigned char bytes[64];
        ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) return;
        uint64_t now = wall_clock_ms();
        for (ssize_t i = 0; i < got; ++i)
            terminal.keys.feed(bytes[i], now);
    }
}

} // namespace

bool terminal_key_waiting() {
    enter_raw_mode();
    if (!terminal.is_terminal) return false;
    read_pending_bytes();
    return terminal.keys.ready(wall_clock_ms());
}

int terminal_wait_fd() {
    return terminal.is_terminal && !terminal.handed_over ? STDIN_FILENO : -1;
}

uint64_t terminal_key_due_ms() {
    return terminal.keys.escape_due_ms();
}

uint8_t terminal_take_key() {
    if (!terminal_key_waiting()) return 0;
    return terminal.keys.take();
}

void terminal_restore() {
    if (!terminal.raw) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
    terminal.raw = false;
}

void terminal_hand_over() {
    if (!terminal.raw) return;
    terminal_restore();
    terminal.handed_over = true;
}

void terminal_take_back() {
    if (!terminal.handed_over) return;
    terminal.handed_over = false;
    apply_raw_mode();
}

} // namespace pc
