#include "screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "emulated_pc.h"
#include "host_signals.h"
#include "platform/platform.h"

namespace pc {

namespace {

// The normal colours, light grey on black: a PC's text screen after power-on.
constexpr uint8_t power_on_attribute = 0x07;

struct Cell {
    uint8_t character;
    uint8_t attribute;
};

struct Screen {
    Cell cells[screen_rows][screen_columns];
    int row = 1, column = 1; // the cursor, 1-based
    uint8_t attribute = power_on_attribute;

    // The terminal that shows the array, when standard output is one.
    bool attached = false;
    bool drawing = false;
    int drawn_attribute = -1; // the colours the terminal writes in now (-1: unknown)
    // Cells changed since they were last drawn: the columns [first, last] of each row.
    int dirty_first[screen_rows];
    int dirty_last[screen_rows];
};

Screen screen;

void blank_row(int row) {
    for (Cell &cell : screen.cells[row - 1])
        cell = {' ', screen.attribute};
}

void mark_dirty(int row, int first, int last) {
    int &f = screen.dirty_first[row - 1];
    int &l = screen.dirty_last[row - 1];
    if (f == 0 || first < f) f = first;
    if (last > l) l = last;
}

void mark_all_dirty() {
    for (int row = 1; row <= screen_rows; ++row)
        mark_dirty(row, 1, screen_columns);
}

void fill_power_on() {
    for (auto &row : screen.cells)
        for (Cell &cell : row)
            cell = {' ', power_on_attribute};
}

// ---- Drawing on the terminal ----

// The ANSI colour number of each PC palette colour 0 to 7 (blue and red,
// cyan and brown change places: ANSI counts red, green, blue as bits 0-2,
// the PC blue, green, red).
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void put_attribute(uint8_t attribute) {
    if (screen.drawn_attribute == attribute) return;
    screen.drawn_attribute = attribute;
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    int fg = foreground < 8 ? 30 + ansi_of_pc[foreground] : 90 + ansi_of_pc[foreground - 8];
    printf("\033[0;%d;%dm", fg, 40 + ansi_of_pc[background]);
}

void put_cursor(int row, int column) {
    if (column > screen_columns) column = screen_columns;
    printf("\033[%d;%dH", row, column);
}

// Draws every dirty cell, then puts the terminal cursor on the screen's.
void present() {
    if (!screen.drawing) return;
    for (int row = 1; row <= screen_rows; ++row) {
        int first = screen.dirty_first[row - 1];
        if (first == 0) continue;
        int last = screen.dirty_last[row - 1];
        put_cursor(row, first);
        for (int column = first; column <= last; ++column) {
            const Cell &cell = screen.cells[row - 1][column - 1];
            put_attribute(cell.attribute);
            char bytes[4];
            cp437_to_utf8(cell.character, bytes);
            fputs(bytes, stdout);
        }
        screen.dirty_first[row - 1] = screen.dirty_last[row - 1] = 0;
    }
    put_cursor(screen.row, screen.column);
    fflush(stdout);
}

// Everything again, over whatever the terminal shows now.
void redraw_all() {
    if (!screen.drawing) return;
    fputs("\033[0m\033[H\033[2J", stdout);
    screen.drawn_attribute = -1;
    mark_all_dirty();
    present();
}

// Before a signal ends the program: the terminal's colours back to its own.
void reset_colours_on_end() {
    static const char reset[] = "\033[0m\r\n";
    ssize_t ignored = write(STDOUT_FILENO, reset, sizeof reset - 1);
    (void)ignored;
}

void end_drawing() {
    if (!screen.drawing) return;
    fputs("\033[0m", stdout);
    fflush(stdout);
}

// At the first operation: a terminal on standard output shows the screen,
// if it is large enough to hold it.
void attach() {
    if (screen.attached) return;
    screen.attached = true;
    if (!isatty(STDOUT_FILENO)) return;
    winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row < screen_rows || size.ws_col < screen_columns)) {
        char text[200];
        snprintf(text, sizeof text,
                 "%s: the terminal is %d columns by %d rows; the menu needs %d by %d.\n",
                 program_invocation_short_name, size.ws_col, size.ws_row, screen_columns,
                 screen_rows);
        write_stderr(text);
        dos_exit(2);
    }
    screen.drawing = true;
    signals_restore_on_end(reset_colours_on_end);
    signals_watch_resize();
    atexit(end_drawing);
}

void advance_row() {
    if (screen.row < screen_rows) {
        ++screen.row;
        return;
    }
    // Past the last row the screen scrolls up by one row.
    for (int row = 1; row < screen_rows; ++row)
        for (int column = 0; column < screen_columns; ++column)
            screen.cells[row - 1][column] = screen.cells[row][column];
    blank_row(screen_rows);
    mark_all_dirty();
}

void put_text(const char *text) {
    for (const char *at = text; *at; ++at) {
        screen.cells[screen.row - 1][screen.column - 1] = {static_cast<uint8_t>(*at),
                                                           screen.attribute};
        mark_dirty(screen.row, screen.column, screen.column);
        if (++screen.column > screen_columns) {
            screen.column = 1;
            advance_row();
        }
    }
}

int clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

// Unicode code points of the characters 0x00-0x1F and 0x7F-0xFF of code
// page 437; 0x20-0x7E are ASCII. Character 0 shows as a blank.
constexpr uint16_t cp437_low[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr uint16_t cp437_high[129] = {
    0x2302,                                                         // 0x7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

} // namespace

int cp437_to_utf8(uint8_t character, char out[4]) {
    uint32_t code = character < 0x20   ? cp437_low[character]
                    : character < 0x7F ? character
                                       : cp437_high[character - 0x7F];
    int length;
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        length = 1;
    } else if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | code >> 6);
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        length = 2;
    } else {
        out[0] = static_cast<char>(0xE0 | code >> 12);
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        length = 3;
    }
    out[length] = 0;
    return length;
}

void screen_hand_over() {
    if (!screen.drawing) {
        fflush(stdout);
        return;
    }
    present();
    // The child writes in the colours of the screen as they stand.
    put_attribute(screen.attribute);
    put_cursor(screen.row, screen.column);
    fflush(stdout);
    // Whatever the child does with the terminal, the colours are unknown after it.
    screen.drawn_attribute = -1;
}

void screen_take_back() {
    redraw_all();
}

void screen_redraw_if_resized() {
    if (signals_take_resize()) redraw_all();
}

void screen_reset() {
    fill_power_on();
    screen.row = screen.column = 1;
    screen.attribute = power_on_attribute;
    for (int row = 0; row < screen_rows; ++row)
        screen.dirty_first[row] = screen.dirty_last[row] = 0;
}

ScreenCell screen_cell(int row, int column) {
    const Cell &cell =
        screen.cells[clamp(row, 1, screen_rows) - 1][clamp(column, 1, screen_columns) - 1];
    return {cell.character, cell.attribute};
}

ScreenPosition screen_cursor() {
    return {screen.row, screen.column};
}

// The array holds the power-on screen before any operation.
namespace {
struct PowerOn {
    PowerOn() { screen_reset(); }
} power_on;
} // namespace

} // namespace pc

void clear_screen() {
    pc::attach();
    for (int row = 1; row <= pc::screen_rows; ++row)
        pc::blank_row(row);
    pc::screen.row = pc::screen.column = 1;
    if (pc::screen.drawing) {
        // Nothing of what the terminal showed before stays beside the screen.
        fputs("\033[0m\033[H\033[2J", stdout);
        pc::screen.drawn_attribute = -1;
    }
    pc::mark_all_dirty();
    pc::present();
}

void move_cursor(int row, int column) {
    pc::attach();
    pc::screen.row = pc::clamp(row, 1, pc::screen_rows);
    pc::screen.column = pc::clamp(column, 1, pc::screen_columns);
    pc::present();
}

void set_colours(int foreground, int background) {
    pc::screen.attribute = static_cast<uint8_t>((foreground & 0x0F) | (background & 0x07) << 4);
}

void write_text(const char *text) {
    pc::attach();
    pc::put_text(text);
    pc::present();
}

void write_line(const char *text) {
    pc::attach();
    pc::put_text(text);
    pc::screen.column = 1;
    pc::advance_row();
    pc::present();
}
