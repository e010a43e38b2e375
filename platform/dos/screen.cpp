// SPDX-License-Identifier: MIT
// The colour text screen and the keyboard through the BIOS (int 10h, 16h),
// and the BIOS clock's tick count.
//
// For runs without a keyboard, the environment variable TUNBOX_KEYS may name
// a file whose bytes are taken as the keys, one byte a key (a 0 byte and the
// next one a key without a character code), before the keyboard's.
#include "platform/dos/dos.h"

namespace {

constexpr int screen_rows = 25, screen_columns = 80;
constexpr uint16_t bios_data_segment = 0x40;
constexpr uint16_t bios_tick_count = 0x6C;

int cursor_row = 1, cursor_column = 1;
uint8_t attribute = 0x07;

void video_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "memory", "cc");
}

void place_cursor() {
    video_call(0x0200, 0, 0, static_cast<uint16_t>((cursor_row - 1) << 8 | (cursor_column - 1)));
}

// The rows move up by one, the last one blank in the current colours.
void scroll_up() {
    video_call(0x0601, static_cast<uint16_t>(attribute << 8), 0,
               static_cast<uint16_t>((screen_rows - 1) << 8 | (screen_columns - 1)));
}

void next_row() {
    cursor_column = 1;
    if (cursor_row == screen_rows)
        scroll_up();
    else
        ++cursor_row;
}

// The key file, when TUNBOX_KEYS names one; closed once it is used up.
DosFile key_file = DOS_NO_FILE;
bool key_file_looked_for;

bool key_from_file(KeyText &key) {
    if (!key_file_looked_for) {
        key_file_looked_for = true;
        char path[80];
        if (environment_value("TUNBOX_KEYS", path, sizeof path)) key_file = dos_open_read(path);
    }
    if (key_file == DOS_NO_FILE) return false;
    char c;
    if (dos_read(key_file, &c, 1) == 1) {
        key.length = 1;
        key.chars[0] = c;
        if (c == 0 && dos_read(key_file, &key.chars[1], 1) == 1) key.length = 2;
        return true;
    }
    dos_close(key_file);
    key_file = DOS_NO_FILE;
    return false;
}

} // namespace

void clear_screen() {
    video_call(0x0600, static_cast<uint16_t>(attribute << 8), 0,
               static_cast<uint16_t>((screen_rows - 1) << 8 | (screen_columns - 1)));
    cursor_row = cursor_column = 1;
    place_cursor();
}

void move_cursor(int row, int column) {
    cursor_row = row;
    cursor_column = column;
    place_cursor();
}

void set_colours(int foreground, int background) {
    attribute = static_cast<uint8_t>((background & 0x0F) << 4 | (foreground & 0x0F));
}

void write_text(const char *text) {
    for (; *text != 0; ++text) {
        // The character with the current colours at the cursor, which moves on.
        video_call(static_cast<uint16_t>(0x0900 | static_cast<uint8_t>(*text)), attribute, 1, 0);
        if (++cursor_column > screen_columns) next_row();
        place_cursor();
    }
}

void write_line(const char *text) {
    write_text(text);
    next_row();
    place_cursor();
}

KeyText poll_key() {
    KeyText key = {0, {0, 0}};
    if (key_from_file(key)) return key;
    bool none;
    uint16_t ax = 0x0100;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "memory");
    if (none) return key;
    ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
    uint8_t character = static_cast<uint8_t>(ax), scan = static_cast<uint8_t>(ax >> 8);
    if (character == 0) {
        key.length = 2;
        key.chars[1] = static_cast<char>(scan);
    } else {
        key.length = 1;
        key.chars[0] = static_cast<char>(character);
    }
    return key;
}

void wait_ticks(uint16_t ticks) {
    uint16_t start = far_read_word(bios_data_segment, bios_tick_count);
    while (static_cast<uint16_t>(far_read_word(bios_data_segment, bios_tick_count) - start) <
           ticks) {
    }
}
