// SPDX-License-Identifier: MIT
#include "tools/score/score_lexer.h"

#include <cstdlib>

namespace songtool {

std::vector<Line> split_lines(const std::string &text) {
    std::vector<Line> lines;
    size_t start = 0;
    int number = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        ++number;
        bool quoted = false;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '"') quoted = !quoted;
            // A comment starts with '#' at the start of a word ("c#4" is a note).
            if (raw[i] == '#' && !quoted && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
                raw.resize(i);
                break;
            }
        }
        Line line;
        line.number = number;
        line.raw = raw;
        size_t i = 0;
        while (i < raw.size()) {
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
                ++i;
            if (i >= raw.size()) break;
            size_t j = i;
            while (j < raw.size() && raw[j] != ' ' && raw[j] != '\t')
                ++j;
            line.tokens.push_back({raw.substr(i, j - i), number, static_cast<int>(i) + 1});
            i = j;
        }
        if (!line.tokens.empty()) lines.push_back(std::move(line));
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

std::optional<long> parse_integer(const std::string &text) {
    if (text.empty()) return std::nullopt;
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    if (text.size() - i > 9) return std::nullopt;
    return std::strtol(text.c_str(), nullptr, 10);
}

std::optional<int> parse_note_name(const std::string &text) {
    static const int tones[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    if (text.empty() || text[0] < 'a' || text[0] > 'g') return std::nullopt;
    int pitch = tones[text[0] - 'a'];
    size_t i = 1;
    while (i < text.size() && (text[i] == '#' || text[i] == 'b'))
        pitch += text[i++] == '#' ? 1 : -1;
    if (i == text.size() || text[i] == '+') return std::nullopt;
    auto octave = parse_integer(text.substr(i));
    if (!octave || *octave < -1 || *octave > 9) return std::nullopt;
    return 12 * (static_cast<int>(*octave) + 1) + pitch;
}

std::optional<double> parse_decimal(const std::string &text) {
    if (text.empty()) return std::nullopt;
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    bool digits = false, point = false;
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] >= '0' && text[k] <= '9')
            digits = true;
        else if (text[k] == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digits) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

} // namespace songtool
