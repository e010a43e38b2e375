#include "terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace pc {

namespace {

struct Terminal {
    bool checked = false;
    bool is_terminal = false;
    bool raw = false;
    termios saved{};
};

Terminal terminal;

void enter_raw_mode() {
    if (terminal.checked) return;
    terminal.checked = true;
    terminal.is_terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &terminal.saved) == 0;
    if (!terminal.is_terminal) return;
    termios raw = terminal.saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    terminal.raw = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

} // namespace

bool terminal_key_waiting() {
    enter_raw_mode();
    if (!terminal.is_terminal) return false;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}

uint8_t terminal_take_key() {
    if (!terminal_key_waiting()) return 0;
    unsigned char byte = 0;
    if (read(STDIN_FILENO, &byte, 1) != 1) return 0;
    return byte;
}

void terminal_restore() {
    if (!terminal.raw) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
    terminal.raw = false;
}

} // namespace pc
