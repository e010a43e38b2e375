// SPDX-License-Identifier: MIT
// The menu on a freshly powered-on emulated PC, with keys placed on virtual
// time and a command interpreter that records what it is given.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "platform/emulated_pc/machine.h"
#include "support/emulated_pc_test.h"
#include "support/scratch_folder.h"

// A key as the keyboard poll gives it: one character, or 0 and a scan code.
inline std::string scan_key(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

// One start of the recording interpreter.
struct RecordedCall {
    std::vector<std::string> arguments; // after the program's own name
    std::string path_head;              // the first folder of PATH
    std::string output;                 // TUNBOX_OUTPUT, or "unset"
    unsigned long ignored_signals = 0;  // the child's mask of ignored signals
    std::string terminal;               // its terminal's settings, when recorded
};

class MenuTest : public EmulatedPcTest {
  protected:
    static constexpr uint64_t millisecond = pc::timer_clock_hz / 1000;

    void SetUp() override {
        EmulatedPcTest::SetUp();
        ASSERT_FALSE(scratch.folder().empty());
        folder = scratch.folder();
        recorder = folder + "/comspec";
        write_interpreter(recorder, "");
        setenv("COMSPEC", recorder.c_str(), 1);
    }

    void TearDown() override { unsetenv("COMSPEC"); }

    // A shell script that appends its arguments and what it inherited to
    // PROGRAM.log, then runs `extra`.
    static void write_interpreter(const std::string &program, const std::string &extra) {
        std::ofstream script(program);
        script << "#!/bin/sh\n"
                  "{\n"
                  "  echo call\n"
                  "  for argument do printf 'arg %s\\n' \"$argument\"; done\n"
                  "  printf 'path %s\\n' \"${PATH%%:*}\"\n"
                  "  printf 'output %s\\n' \"${TUNBOX_OUTPUT-unset}\"\n"
                  "  sed -n 's/^SigIgn:[[:space:]]*/ignored /p' /proc/$$/status\n"
                  "} >>\"$0.log\"\n"
               << extra << "\n";
        script.close();
        chmod(program.c_str(), 0755);
    }

    static std::vector<RecordedCall> calls_of(const std::string &program) {
        std::vector<RecordedCall> calls;
        std::ifstream log(program + ".log");
        std::string line;
        while (std::getline(log, line)) {
            if (line == "call") {
                calls.emplace_back();
                continue;
            }
            if (calls.empty()) continue;
            RecordedCall &call = calls.back();
            size_t space = line.find(' ');
            std::string tag = line.substr(0, space);
            std::string value = space == std::string::npos ? "" : line.substr(space + 1);
            if (tag == "arg") call.arguments.push_back(value);
            if (tag == "path") call.path_head = value;
            if (tag == "output") call.output = value;
            if (tag == "ignored") call.ignored_signals = std::stoul(value, nullptr, 16);
            if (tag == "stty") call.terminal = value;
        }
        return calls;
    }

    std::vector<RecordedCall> calls() const { return calls_of(recorder); }

    // Places the keys 10 ms apart, the first 10 ms from now; returns the
    // time of the last.
    uint64_t press(std::initializer_list<std::string> keys) {
        uint64_t at = pc::now();
        for (const std::string &key : keys) {
            at += 10 * millisecond;
            for (char c : key)
                pc::place_key(at, static_cast<uint8_t>(c));
        }
        return at;
    }

    ScratchFolder scratch;
    std::string folder;
    std::string recorder;
};

// The 80 characters of a screen row.
inline std::string row_text(int row) {
    std::string text;
    for (int column = 1; column <= 80; ++column)
        text += static_cast<char>(pc::screen_cell(row, column).character);
    return text;
}

// A whole screen: characters and attributes of every cell.
struct ScreenImage {
    pc::ScreenCell cells[25][80];

    static ScreenImage blank(uint8_t attribute = 0x07) {
        ScreenImage image;
        for (auto &row : image.cells)
            for (auto &cell : row)
                cell = {' ', attribute};
        return image;
    }
    static ScreenImage current() {
        ScreenImage image;
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column)
                image.cells[row - 1][column - 1] = pc::screen_cell(row, column);
        return image;
    }
    void put(int row, int column, const std::string &text, uint8_t attribute) {
        for (size_t i = 0; i < text.size(); ++i)
            cells[row - 1][column - 1 + i] = {static_cast<uint8_t>(text[i]), attribute};
    }
    pc::ScreenCell at(int row, int column) const { return cells[row - 1][column - 1]; }
};

// The text of the rows below the prompt, where what a child said stays:
// each row with its trailing blanks left off, rows apart by new lines,
// trailing empty rows left off.
inline std::string message_rows_text() {
    std::string text;
    for (int row = 23; row <= 25; ++row) {
        std::string line = row_text(row);
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
        text.pop_back();
    return text == "\n" ? "" : text;
}

// Every cell that differs between two screens, one line each, in the rows
// from `first_row` to `last_row`.
inline std::string differences(const ScreenImage &expected, const ScreenImage &actual,
                               int first_row = 1, int last_row = 25) {
    std::ostringstream out;
    int shown = 0;
    for (int row = first_row; row <= last_row; ++row)
        for (int column = 1; column <= 80; ++column) {
            pc::ScreenCell e = expected.at(row, column), a = actual.at(row, column);
            if (e == a) continue;
            if (++shown > 20) return out.str() + "...\n";
            out << "row " << row << " column " << column << ": expected '" << e.character << "' 0x"
                << std::hex << int(e.attribute) << ", got '" << a.character << "' 0x"
                << int(a.attribute) << std::dec << "\n";
        }
    return out.str();
}

// The list screen as the menu draws it, without the prompt.
inline ScreenImage list_screen() {
    ScreenImage image = ScreenImage::blank();
    const struct {
        int row, column;
        const char *text;
    } entries[] = {
        {4, 19, "ADLIB / SOUNDBLASTER   MOVIE  &  TV   SONGS"},
        {7, 20, "A - Theme from 'Married with Children'"},
        {8, 20, "B - Beverly Hills Cop  - Axel-F"},
        {9, 20, "C - Theme from 'Flashdance'"},
        {10, 20, "D - Ghost Busters"},
        {11, 20, "E - Nine to Five"},
        {12, 20, "F - Theme from 'Dallas'"},
        {13, 20, "G - Theme from 'Dynastie'"},
        {14, 20, "H - Mupped Show"},
        {15, 20, "I - Theme of Badman"},
        {16, 20, "J - Startrek"},
        {17, 20, "K - Theme from 'ET'"},
        {18, 20, "L - Theme from 'Taxi'"},
        {19, 20, "M - Theme from 'Exodus'           S - STOP"},
    };
    for (const auto &entry : entries)
        image.put(entry.row, entry.column, entry.text, 0x07);
    return image;
}
