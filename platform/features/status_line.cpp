// SPDX-License-Identifier: MIT
#include "status_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/emulated_pc/bios.h"
#include "platform/emulated_pc/console.h"
#include "platform/emulated_pc/dos_files.h"
#include "platform/emulated_pc/emulated_pc.h"
#include "platform/emulated_pc/machine.h"
#include "platform/host/host_signals.h"
#include "platform/host/terminal.h"
#include "platform/host/wall_clock.h"
#include "platform/player_keys.h"
#include "song_title.h"

namespace pc {

namespace {

// The walk gives up where a tune would hardly still be one: at four hours.
constexpr uint64_t walk_limit = 4ull * 3600 * timer_clock_hz;
constexpr uint64_t redraw_interval_ns = 1000000000;
// How often the line is looked at (the terminal's size, whether the program
// is in its foreground, what changed): the idle points come far more often,
// many times a millisecond in fast mode.
constexpr uint64_t look_interval_ns = 50000000;

struct StatusLine {
    bool program = true;  // a test's machine shows none
    bool decided = false; // whether the line is shown was looked at
    int fd = -1;          // the terminal it is drawn on, or -1
    bool own_fd = false;  // opened here (TUNBOX_STATUS_TERMINAL)

    // The walk of the song by a copy of the program.
    bool walking = false;    // this process is that copy
    uint64_t walk_until = 0; // where the copy gives up
    pid_t walker = -1;
    int answer = -1;     // the pipe that the length comes through
    uint64_t length = 0; // the song's length in timer clocks, 0 while unknown

    // The line itself.
    bool shown = false;
    int rows = 0, columns = 0; // the terminal's size it was drawn for
    std::string title;
    bool sound_off = false;
    bool changed = true;
    uint64_t next_draw_ns = 0;
    uint64_t next_look_ns = 0;
    // What takes the line down, ready for a signal handler to write.
    char take_down[64] = "";
};

StatusLine status;

void send(const std::string &text) {
    ssize_t ignored = write(status.fd, text.data(), text.size());
    (void)ignored;
}

// The line goes, and the rows below the region are the terminal's again.
// Runs inside a signal handler too: one write of text made beforehand.
void take_down_now() {
    if (!status.shown) return;
    status.shown = false;
    const char *text = status.take_down;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    ssize_t ignored = write(status.fd, text, length);
    (void)ignored;
}

void decide() {
    if (status.decided) return;
    status.decided = true;
    // The keys that it names must reach the program from a terminal.
    if (!status.program || !isatty(STDIN_FILENO)) return;
    if (isatty(STDERR_FILENO)) {
        status.fd = STDERR_FILENO;
        return;
    }
    const char *named = getenv("TUNBOX_STATUS_TERMINAL");
    if (!named || !*named) return;
    int fd = open(named, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    if (!isatty(fd)) {
        close(fd);
        return;
    }
    status.fd = fd;
    status.own_fd = true;
}

// The walker's answer, once it has come.
void take_answer() {
    if (status.answer < 0) return;
    uint64_t length = 0;
    ssize_t got = read(status.answer, &length, sizeof length);
    if (got < 0) return; // not yet
    if (got == static_cast<ssize_t>(sizeof length)) status.length = length;
    close(status.answer);
    status.answer = -1;
    waitpid(status.walker, nullptr, 0);
    status.walker = -1;
    status.changed = true;
}

void stop_walker() {
    if (status.walker > 0) {
        kill(status.walker, SIGKILL);
        waitpid(status.walker, nullptr, 0);
        status.walker = -1;
    }
    if (status.answer >= 0) close(status.answer);
    status.answer = -1;
}

std::string time_text(uint64_t clocks) {
    uint64_t seconds = clocks / timer_clock_hz;
    char text[32];
    if (seconds >= 3600)
        snprintf(text, sizeof text, "%llu:%02llu:%02llu", (unsigned long long)(seconds / 3600),
                 (unsigned long long)(seconds / 60 % 60), (unsigned long long)(seconds % 60));
    else
        snprintf(text, sizeof text, "%llu:%02llu", (unsigned long long)(seconds / 60),
                 (unsigned long long)(seconds % 60));
    return text;
}

// The title, then the times and the keys, cut to `width`: the title gives
// way first.
std::string line_text(int width) {
    std::string right = "  " + time_text(now() - timer_replaced_at()) + " / " +
                        (status.length ? time_text(status.length) : std::string("--:--"));
    right += status.sound_off ? "  SOUND OFF  Esc: stop  S: sound on" : "  Esc: stop  S: sound off";
    std::string title = status.title;
    int room = width - static_cast<int>(right.size());
    if (room < static_cast<int>(title.size())) {
        title = room > 3 ? title.substr(0, static_cast<size_t>(room - 3)) + "..." : "";
    }
    std::string text = title + right;
    if (static_cast<int>(text.size()) > width)
        text.resize(width > 0 ? static_cast<size_t>(width) : 0);
    return text;
}

// The name to show: the song's first track name, else the file's name.
std::string title_of_song() {
    const std::string &path = last_opened_file();
    std::string title = without_control_characters(song_file_title(path));
    if (title.empty()) title = path.substr(path.rfind('/') + 1);
    return title;
}

// Keeps the bottom row out of the scroll region, so that whatever else
// comes to the terminal scrolls above it. A cursor on the bottom row moves
// up one row first (the screen scrolls up by one for it).
void set_region(int rows, int columns) {
    std::string text;
    if (!status.shown)
        text += "\033D\0337\033[1;" + std::to_string(rows - 1) + "r\0338\033[1A";
    else
        text += "\0337\033[" + std::to_string(status.rows) + ";1H\033[2K\033[1;" +
                std::to_string(rows - 1) + "r\0338";
    send(text);
    status.rows = rows;
    status.columns = columns;
    snprintf(status.take_down, sizeof status.take_down,
             "\0337\033[r\0338\0337\033[%d;1H\033[2K\0338", rows);
    status.shown = true;
}

void draw() {
    std::string text = "\0337\033[" + std::to_string(status.rows) + ";1H\033[2K\033[7m" +
                       line_text(status.columns - 1) + "\033[0m\0338";
    send(text);
}

} // namespace

bool status_line_start_walk() {
    decide();
    if (status.fd < 0) return false;
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) return false;
    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        close(answer[0]);
        close(answer[1]);
        return false;
    }
    if (child > 0) {
        close(answer[1]);
        fcntl(answer[0], F_SETFL, O_NONBLOCK);
        status.walker = child;
        status.answer = answer[0];
        return false;
    }
    // The copy: it ends with the program, takes no keys, shows nothing and
    // lets the terminal's signals pass; it plays the song as fast as it can.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    for (int number : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGWINCH})
        signal(number, SIG_IGN);
    int nothing = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        dup2(nothing, fd);
    close(answer[0]);
    if (status.own_fd) close(status.fd);
    status.fd = -1;
    status.walking = true;
    status.answer = answer[1];
    console_use_host(false);
    status.walk_until = now() + walk_limit;
    place_key(status.walk_until, player_stop_key);
    return true;
}

void status_line_update() {
    if (status.fd < 0 || status.walking) return;
    uint64_t wall = wall_clock_ns();
    if (wall < status.next_look_ns) return;
    status.next_look_ns = wall + look_interval_ns;
    // A player in the background, or without a controlling terminal, leaves
    // the terminal alone.
    SignalsHeld held(SignalsHeld::Which::terminal_stops);
    if (!terminal_in_foreground()) return;
    if (!timer_taken_over()) {
        // The timer is given back: the song is over.
        take_down_now();
        return;
    }
    take_answer();
    winsize size = {};
    if (ioctl(status.fd, TIOCGWINSZ, &size) != 0 || size.ws_row < 2 || size.ws_col < 2) return;
    if (!status.shown || size.ws_row != status.rows || size.ws_col != status.columns) {
        if (!status.shown) {
            status.title = title_of_song();
            signals_restore_on_end(take_down_now);
            // A stop takes it down too; once continued it is drawn again.
            signals_restore_on_stop(take_down_now);
        }
        set_region(size.ws_row, size.ws_col);
        status.changed = true;
    }
    if (!status.changed && wall < status.next_draw_ns) return;
    draw();
    status.changed = false;
    status.next_draw_ns = wall + redraw_interval_ns;
}

void status_line_key(uint8_t key) {
    if (!player_switches_sound(key)) return;
    status.sound_off = !status.sound_off;
    status.changed = true;
}

void status_line_end() {
    if (status.walking) {
        uint64_t length = 0;
        if (timer_vector_replaced() && now() < status.walk_until)
            length = now() - timer_replaced_at();
        ssize_t ignored = write(status.answer, &length, sizeof length);
        (void)ignored;
        _exit(0);
    }
    stop_walker();
    take_down_now();
    if (status.own_fd) close(status.fd);
    status.fd = -1;
}

void status_line_reset() {
    stop_walker();
    status = StatusLine{};
    status.program = false;
}

} // namespace pc
