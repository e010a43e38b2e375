// SPDX-License-Identifier: MIT
// The score's lexer: lines of words, each word with its line and column,
// comments taken out; and the numbers that words hold.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace songtool {

struct Token {
    std::string text;
    int line = 0;
    int column = 0;
};

struct Line {
    int number = 0;
    std::string raw; // the line without its comment
    std::vector<Token> tokens;
};

// The lines of a text that hold a word, in order. A comment starts with '#'
// at the start of a word, outside quotes, and runs to the end of its line.
std::vector<Line> split_lines(const std::string &text);

// Whole numbers of up to nine digits, with an optional sign.
std::optional<long> parse_integer(const std::string &text);
// Decimal numbers, with an optional sign and point.
std::optional<double> parse_decimal(const std::string &text);
// A note's name: a letter a to g, accidentals (# or b, any number) and an
// octave from -1 to 9. The MIDI key it names (c4 is 60), whether or not
// the chip plays it.
std::optional<int> parse_note_name(const std::string &text);

} // namespace songtool
