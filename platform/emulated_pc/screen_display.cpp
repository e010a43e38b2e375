// SPDX-License-Identifier: MIT
#include "screen_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cp437.h"
#include "platform/host/host_signals.h"
#include "platform/platform.h"
#include "screen.h"

namespace pc {

namespace {

// The smallest terminal that shows the menu: every row that it writes.
constexpr int least_rows = 24;
constexpr int least_columns = screen_columns;
// Exit status of a program whose terminal cannot show the screen.
constexpr int unusable_terminal_status = 2;

struct Display {
    bool attached = false;
    bool checks_terminal = true; // a program's first operation checks its terminal
    bool drawing = false;        // standard output is a terminal that shows the screen
    bool fits = true;            // it is large enough now; otherwise the notice shows
    int rows = screen_rows, columns = screen_columns; // the terminal's size
    int drawn_attribute = -1; // the colours the terminal writes in now (-1: unknown)
    // Cells changed since they were last drawn: the columns [first, last] of each row.
    int dirty_first[screen_rows] = {};
    int dirty_last[screen_rows] = {};
};

Display display;

// ---- The terminal ----

void measure_terminal() {
    winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        display.rows = size.ws_row;
        display.columns = size.ws_col;
    }
    display.fits = display.rows >= least_rows && display.columns >= least_columns;
}

[[noreturn]] void refuse(const char *why) {
    char text[300];
    snprintf(text, sizeof text, "%s: %s.\n", program_invocation_short_name, why);
    write_stderr(text);
    dos_exit(unusable_terminal_status);
}

// A program that could neither show its screen nor take its keys would wait
// for ever: it says why and ends instead.
void check_terminal() {
    if (!isatty(STDIN_FILENO))
        refuse("standard input is not a terminal; the menu takes its keys from one");
    if (!isatty(STDOUT_FILENO))
        refuse("standard output is not a terminal; the menu draws its screen there");
    // A terminal that is not the controlling terminal of the menu's session
    // (a menu started with setsid) never gives it the foreground's keys.
    if (tcgetpgrp(STDIN_FILENO) < 0 && errno == ENOTTY)
        refuse("the terminal is not the menu's controlling terminal (was it started in a "
               "session of its own, as setsid does?); the menu takes its keys from that one");
    const char *type = getenv("TERM");
    if (!type || !*type || strcmp(type, "dumb") == 0)
        refuse("the terminal cannot place its cursor (TERM is unset or dumb); the menu needs one "
               "that can, such as xterm or linux");
    measure_terminal();
    if (!display.fits) {
        char why[200];
        snprintf(why, sizeof why,
                 "the terminal is %d columns by %d rows; the menu needs at least %d by %d",
                 display.columns, display.rows, least_columns, least_rows);
        refuse(why);
    }
}

// ---- Drawing ----

// The ANSI colour number of each PC palette colour 0 to 7 (blue and red,
// cyan and brown change places: ANSI counts red, green, blue as bits 0-2,
// the PC blue, green, red).
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void put_attribute(uint8_t attribute) {
    if (display.drawn_attribute == attribute) return;
    display.drawn_attribute = attribute;
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    int fg = foreground < 8 ? 30 + ansi_of_pc[foreground] : 90 + ansi_of_pc[foreground - 8];
    printf("\033[0;%d;%dm", fg, 40 + ansi_of_pc[background]);
}

void put_default_colours() {
    fputs("\033[0m", stdout);
    display.drawn_attribute = -1;
}

void put_cursor(int row, int column) {
    if (row > display_rows()) row = display_rows();
    if (column > screen_columns) column = screen_columns;
    printf("\033[%d;%dH", row, column);
}

// Everything blank in the terminal's colours, and no scroll region that a
// child (the player's status line) may have left.
void clear_terminal() {
    put_default_colours();
    fputs("\033[r\033[H\033[2J", stdout);
}

void put_cursor_on_screens() {
    ScreenPosition cursor = screen_cursor();
    put_cursor(cursor.row, cursor.column);
}

// In place of the screen on a terminal too small for it.
void show_notice() {
    clear_terminal();
    char lines[2][120];
    snprintf(lines[0], sizeof lines[0], "The menu needs a terminal of %d by %d.", least_columns,
             least_rows);
    snprintf(lines[1], sizeof lines[1], "This one is %d by %d: make it larger.", display.columns,
             display.rows);
    for (int line = 0; line < 2 && line < display.rows; ++line) {
        // Cut to the width: a line that wrapped would scroll the terminal.
        int width = display.columns - 1;
        printf("\033[%d;1H%.*s", line + 1, width < 0 ? 0 : width, lines[line]);
    }
    fflush(stdout);
}

// Everything again, over whatever the terminal shows now.
void redraw_all() {
    if (!display.drawing) return;
    if (!display.fits) {
        show_notice();
        return;
    }
    clear_terminal();
    display_changed_all();
    display_present();
}

// Before a signal ends or stops the program: the terminal's colours back to
// its own.
void reset_colours_on_end() {
    static const char reset[] = "\033[0m\r\n";
    ssize_t ignored = write(STDOUT_FILENO, reset, sizeof reset - 1);
    (void)ignored;
}

// A blank in the normal black background: at the end it takes the
// terminal's own background, so that a light terminal is not left with a
// black screen around the last text.
bool blank_on_black(const Cell &cell) {
    return (cell.character == ' ' || cell.character == 0) && (cell.attribute & 0x70) == 0;
}

void end_drawing() {
    if (!display.drawing) return;
    if (!display.fits) {
        // The notice gives way to the rows above the cursor, as plain text.
        clear_terminal();
        for (int row = 1; row < screen_cursor().row; ++row) {
            for (int column = 1; column <= screen_columns && column < display.columns; ++column) {
                char bytes[4];
                cp437_to_utf8(screen_at(row, column).character, bytes);
                fputs(bytes, stdout);
            }
            fputs("\r\n", stdout);
        }
        fflush(stdout);
        return;
    }
    put_default_colours();
    for (int row = 1; row <= display_rows(); ++row) {
        int last = screen_columns;
        while (last > 0 && blank_on_black(screen_at(row, last)))
            --last;
        if (last == screen_columns) continue;
        put_cursor(row, last + 1);
        fputs("\033[K", stdout);
    }
    put_cursor_on_screens();
    fflush(stdout);
}

} // namespace

void display_attach() {
    if (display.attached) return;
    display.attached = true;
    if (display.checks_terminal) check_terminal();
    if (!isatty(STDOUT_FILENO)) return;
    measure_terminal();
    display.drawing = true;
    signals_restore_on_end(reset_colours_on_end);
    // A stop gives the terminal back in its own colours too; when the menu
    // is continued, its screen is drawn again (as after a change of size).
    signals_restore_on_stop(reset_colours_on_end);
    signals_watch_resize();
    atexit(end_drawing);
}

void display_changed(int row, int first, int last) {
    int &f = display.dirty_first[row - 1];
    int &l = display.dirty_last[row - 1];
    if (f == 0 || first < f) f = first;
    if (last > l) l = last;
}

void display_changed_all() {
    for (int row = 1; row <= screen_rows; ++row)
        display_changed(row, 1, screen_columns);
}

void display_cleared() {
    // Nothing of what the terminal showed before stays beside the screen.
    if (display.drawing && display.fits) clear_terminal();
    display_changed_all();
}

void display_present() {
    if (!display.drawing || !display.fits) return;
    for (int row = 1; row <= screen_rows; ++row) {
        int first = display.dirty_first[row - 1];
        int last = display.dirty_last[row - 1];
        display.dirty_first[row - 1] = display.dirty_last[row - 1] = 0;
        if (first == 0 || row > display_rows()) continue;
        put_cursor(row, first);
        for (int column = first; column <= last; ++column) {
            const Cell &cell = screen_at(row, column);
            put_attribute(cell.attribute);
            char bytes[4];
            cp437_to_utf8(cell.character, bytes);
            fputs(bytes, stdout);
        }
    }
    put_cursor_on_screens();
    fflush(stdout);
}

int display_rows() {
    return display.drawing && display.rows < screen_rows ? display.rows : screen_rows;
}

void display_reset() {
    display.checks_terminal = false;
    for (int row = 0; row < screen_rows; ++row)
        display.dirty_first[row] = display.dirty_last[row] = 0;
}

namespace {

// The terminal as the child gets it: the colours of the screen as they
// stand, the cursor at the screen's.
void hand_terminal_over() {
    put_attribute(screen_attribute());
    put_cursor_on_screens();
    fflush(stdout);
    // Whatever the child does with the terminal, the colours are unknown after it.
    display.drawn_attribute = -1;
}

} // namespace

void screen_hand_over() {
    if (!display.drawing) {
        fflush(stdout);
        return;
    }
    display_present();
    hand_terminal_over();
}

void screen_look_while_handed_over() {
    if (!display.drawing) return;
    const int rows = display.rows, columns = display.columns;
    measure_terminal();
    if (display.rows == rows && display.columns == columns) return;
    // The menu is in the background meanwhile: its writes go through
    // rather than stop it.
    SignalsHeld held(SignalsHeld::Which::terminal_stops);
    redraw_all();
    if (display.fits) hand_terminal_over();
}

void screen_take_back() {
    // The terminal may have changed its size while the child had it.
    signals_take_resize();
    if (display.drawing) measure_terminal();
    redraw_all();
}

void screen_redraw_if_resized() {
    if (!signals_take_resize()) return;
    if (display.drawing) measure_terminal();
    redraw_all();
}

} // namespace pc
