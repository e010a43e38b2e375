// SPDX-License-Identifier: MIT
#include "screen_messages.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emulated_pc/cp437.h"
#include "platform/emulated_pc/screen.h"
#include "platform/emulated_pc/screen_display.h"

namespace pc {

namespace {

// In the normal colours, as the text that a child writes on the PC's screen.
constexpr uint8_t message_attribute = 0x07;
// A line is broken at its last blank when one lies this close to its end.
constexpr size_t wrap_search = 24;

enum class Escape { none, begun, control, command };

struct Messages {
    std::vector<std::string> lines; // whole lines, in the PC's characters
    std::string line;               // the line being written
    uint32_t code_point = 0;        // a UTF-8 sequence being read
    int continuation_bytes = 0;
    Escape escape = Escape::none; // a terminal escape sequence, left out
    bool returned = false;        // a carriage return came last
};

Messages messages;

// The lines left out of what is said (their head and tail), for the rest of
// the run: a cause that the menu has told in its own words.
std::vector<std::pair<std::string, std::string>> left_out;

bool is_left_out(const std::string &line) {
    for (const auto &[head, tail] : left_out)
        if (line.size() >= head.size() + tail.size() && line.compare(0, head.size(), head) == 0 &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    return false;
}

// The rows of the screen below the prompt, all of them written whatever the
// terminal shows: a row beyond its last one appears when it grows. What lies
// beyond them is never shown, so a child that says much costs no more than
// one that fills the rows.
constexpr int message_rows = screen_rows - first_message_row + 1;
constexpr size_t most_lines = message_rows;

void end_line() {
    if (messages.lines.size() < most_lines) messages.lines.push_back(messages.line);
    messages.line.clear();
}

// A full line goes on as the next one from its last blank, if it has one
// near its end; else it is cut at the width.
void wrap() {
    size_t blank = messages.line.rfind(' ');
    if (blank == std::string::npos || blank + wrap_search < messages.line.size()) {
        end_line();
        return;
    }
    std::string rest = messages.line.substr(blank + 1);
    messages.line.resize(blank);
    end_line();
    messages.line = rest;
}

void put_character(uint8_t character) {
    if (messages.line.size() == static_cast<size_t>(screen_columns)) wrap();
    messages.line.push_back(static_cast<char>(character));
}

void put_code_point(uint32_t code_point) {
    // A carriage return begins the line again, unless a new line follows.
    if (messages.returned && code_point != '\n' && code_point != '\r') messages.line.clear();
    messages.returned = code_point == '\r';
    if (code_point == '\n') {
        end_line();
    } else if (code_point == '\t') {
        do
            put_character(' ');
        while (messages.line.size() % 8 != 0);
    } else if (code_point >= 0x20 && code_point != 0x7F) {
        put_character(cp437_of(code_point));
    }
}

void put_byte(uint8_t byte) {
    switch (messages.escape) {
    case Escape::none:
        break;
    case Escape::begun:
        // ESC [ begins a control sequence, ESC ] a command to the terminal;
        // any other byte ends a sequence of two.
        messages.escape = byte == '['   ? Escape::control
                          : byte == ']' ? Escape::command
                                        : Escape::none;
        return;
    case Escape::control:
        // Parameters, then a final byte from '@' to '~'.
        if (byte >= 0x40 && byte <= 0x7E) messages.escape = Escape::none;
        return;
    case Escape::command:
        // Ended by BEL or by ESC and '\', whose backslash then ends a
        // sequence of two.
        if (byte == 0x07) messages.escape = Escape::none;
        if (byte == 0x1B) messages.escape = Escape::begun;
        return;
    }
    if (messages.continuation_bytes > 0 && (byte & 0xC0) == 0x80) {
        messages.code_point = messages.code_point << 6 | (byte & 0x3F);
        if (--messages.continuation_bytes == 0) put_code_point(messages.code_point);
        return;
    }
    messages.continuation_bytes = 0;
    if (byte == 0x1B) {
        messages.escape = Escape::begun;
    } else if (byte < 0x80) {
        put_code_point(byte);
    } else if ((byte & 0xE0) == 0xC0) {
        messages.code_point = byte & 0x1F;
        messages.continuation_bytes = 1;
    } else if ((byte & 0xF0) == 0xE0) {
        messages.code_point = byte & 0x0F;
        messages.continuation_bytes = 2;
    } else if ((byte & 0xF8) == 0xF0) {
        messages.code_point = byte & 0x07;
        messages.continuation_bytes = 3;
    } else {
        put_character('?');
    }
}

void show() {
    static const std::string blank;
    int whole = static_cast<int>(messages.lines.size());
    for (int i = 0; i < message_rows; ++i) {
        const std::string &text = i < whole    ? messages.lines[i]
                                  : i == whole ? messages.line
                                               : blank;
        int row = first_message_row + i;
        for (int column = 1; column <= screen_columns; ++column) {
            uint8_t character = column <= static_cast<int>(text.size())
                                    ? static_cast<uint8_t>(text[column - 1])
                                    : static_cast<uint8_t>(' ');
            screen_put(row, column, {character, message_attribute});
        }
    }
    display_present();
}

} // namespace

void messages_clear() {
    messages = Messages{};
    show();
}

void messages_add(const char *text, size_t length) {
    // Whole lines of the text are looked at; a program writes a line at once.
    size_t start = 0;
    while (start < length) {
        const char *end = static_cast<const char *>(memchr(text + start, '\n', length - start));
        const size_t stop = end ? static_cast<size_t>(end - text) + 1 : length;
        if (!end || !is_left_out(std::string(text + start, stop - start - 1)))
            for (size_t i = start; i < stop; ++i)
                put_byte(static_cast<uint8_t>(text[i]));
        start = stop;
    }
    show();
}

void messages_leave_out(const std::string &head, const std::string &tail) {
    left_out.emplace_back(head, tail);
}

void messages_reset() {
    messages = Messages{};
    left_out.clear();
}

} // namespace pc
