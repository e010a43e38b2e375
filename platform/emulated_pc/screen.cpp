// SPDX-License-Identifier: MIT
#include "screen.h"

#include "platform/platform.h"
#include "screen_display.h"

namespace pc {

namespace {

// The normal colours, light grey on black: a PC's text screen after power-on.
constexpr uint8_t power_on_attribute = 0x07;

struct Screen {
    Cell cells[screen_rows][screen_columns];
    int row = 1, column = 1; // the cursor, 1-based
    uint8_t attribute = power_on_attribute;
};

Screen screen;

void blank_row(int row) {
    for (Cell &cell : screen.cells[row - 1])
        cell = {' ', screen.attribute};
}

void fill_power_on() {
    for (auto &row : screen.cells)
        for (Cell &cell : row)
            cell = {' ', power_on_attribute};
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
    display_changed_all();
}

void put_text(const char *text) {
    for (const char *at = text; *at; ++at) {
        screen.cells[screen.row - 1][screen.column - 1] = {static_cast<uint8_t>(*at),
                                                           screen.attribute};
        display_changed(screen.row, screen.column, screen.column);
        if (++screen.column > screen_columns) {
            screen.column = 1;
            advance_row();
        }
    }
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

} // namespace

const Cell &screen_at(int row, int column) { return screen.cells[row - 1][column - 1]; }

void screen_put(int row, int column, Cell cell) {
    Cell &at = screen.cells[row - 1][column - 1];
    if (at.character == cell.character && at.attribute == cell.attribute) return;
    at = cell;
    display_changed(row, column, column);
}

uint8_t screen_attribute() { return screen.attribute; }

void screen_reset() {
    fill_power_on();
    screen.row = screen.column = 1;
    screen.attribute = power_on_attribute;
    display_reset();
}

ScreenCell screen_cell(int row, int column) {
    const Cell &cell = screen_at(clamp(row, 1, screen_rows), clamp(column, 1, screen_columns));
    return {cell.character, cell.attribute};
}

ScreenPosition screen_cursor() { return {screen.row, screen.column}; }

// The array holds the power-on screen before any operation.
namespace {
struct PowerOn {
    PowerOn() { fill_power_on(); }
} power_on;
} // namespace

} // namespace pc

void clear_screen() {
    pc::display_attach();
    for (int row = 1; row <= pc::screen_rows; ++row)
        pc::blank_row(row);
    pc::screen.row = pc::screen.column = 1;
    pc::display_cleared();
    pc::display_present();
}

void move_cursor(int row, int column) {
    pc::display_attach();
    pc::screen.row = pc::clamp(row, 1, pc::screen_rows);
    pc::screen.column = pc::clamp(column, 1, pc::screen_columns);
    pc::display_present();
}

void set_colours(int foreground, int background) {
    pc::screen.attribute = static_cast<uint8_t>((foreground & 0x0F) | (background & 0x07) << 4);
}

void write_text(const char *text) {
    pc::display_attach();
    pc::put_text(text);
    pc::display_present();
}

void write_line(const char *text) {
    pc::display_attach();
    pc::put_text(text);
    pc::screen.column = 1;
    pc::advance_row();
    pc::display_present();
}
