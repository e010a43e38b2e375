// SPDX-License-Identifier: MIT
#include "screen.h"

#include "parts.h"
#include "platform/platform.h"
#include "screen_display.h"

namespace pc {

namespace {

void blank_row(int row) {
    for (Cell &cell : parts.screen.cells[row - 1])
        cell = {' ', parts.screen.attribute};
}

void advance_row() {
    if (parts.screen.row < screen_rows) {
        ++parts.screen.row;
        return;
    }
    // Past the last row the screen scrolls up by one row.
    for (int row = 1; row < screen_rows; ++row)
        for (int column = 0; column < screen_columns; ++column)
            parts.screen.cells[row - 1][column] = parts.screen.cells[row][column];
    blank_row(screen_rows);
    display_changed_all();
}

void put_text(const char *text) {
    for (const char *at = text; *at; ++at) {
        parts.screen.cells[parts.screen.row - 1][parts.screen.column - 1] = {
            static_cast<uint8_t>(*at), parts.screen.attribute};
        display_changed(parts.screen.row, parts.screen.column, parts.screen.column);
        if (++parts.screen.column > screen_columns) {
            parts.screen.column = 1;
            advance_row();
        }
    }
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

} // namespace

const Cell &screen_at(int row, int column) { return parts.screen.cells[row - 1][column - 1]; }

void screen_put(int row, int column, Cell cell) {
    Cell &at = parts.screen.cells[row - 1][column - 1];
    if (at.character == cell.character && at.attribute == cell.attribute) return;
    at = cell;
    display_changed(row, column, column);
}

uint8_t screen_attribute() { return parts.screen.attribute; }

ScreenCell screen_cell(int row, int column) {
    const Cell &cell = screen_at(clamp(row, 1, screen_rows), clamp(column, 1, screen_columns));
    return {cell.character, cell.attribute};
}

ScreenPosition screen_cursor() { return {parts.screen.row, parts.screen.column}; }

} // namespace pc

void clear_screen() {
    pc::display_attach();
    for (int row = 1; row <= pc::screen_rows; ++row)
        pc::blank_row(row);
    pc::parts.screen.row = pc::parts.screen.column = 1;
    pc::display_cleared();
    pc::display_present();
}

void move_cursor(int row, int column) {
    pc::display_attach();
    pc::parts.screen.row = pc::clamp(row, 1, pc::screen_rows);
    pc::parts.screen.column = pc::clamp(column, 1, pc::screen_columns);
    pc::display_present();
}

void set_colours(int foreground, int background) {
    pc::parts.screen.attribute =
        static_cast<uint8_t>((foreground & 0x0F) | (background & 0x07) << 4);
}

void write_text(const char *text) {
    pc::display_attach();
    pc::put_text(text);
    pc::display_present();
}

void write_line(const char *text) {
    pc::display_attach();
    pc::put_text(text);
    pc::parts.screen.column = 1;
    pc::advance_row();
    pc::display_present();
}
