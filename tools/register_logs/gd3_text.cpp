// SPDX-License-Identifier: MIT
#include "tools/register_logs/gd3_text.h"

#include <string>

namespace songtool {

namespace {

void put_utf8(std::string &text, uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The UTF-16 little-endian texts from `at` to `end`, each ended by a 0; a
// surrogate without its pair stands as U+FFFD, and a control character
// (which would move a terminal's cursor) as a space.
std::vector<std::string> read_texts(const std::vector<uint8_t> &b, size_t at, size_t end) {
    std::vector<std::string> texts(1);
    while (at + 1 < end) {
        uint32_t unit = b[at] | b[at + 1] << 8;
        at += 2;
        if (unit == 0) {
            texts.emplace_back();
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < end) {
            uint32_t low = b[at] | b[at + 1] << 8;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                at += 2;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
        if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) unit = ' ';
        put_utf8(texts.back(), unit);
    }
    return texts;
}

} // namespace

pc::Gd3Fields read_gd3(const std::vector<uint8_t> &b, size_t at) {
    pc::Gd3Fields fields;
    if (at + 12 > b.size() || b[at] != 'G' || b[at + 1] != 'd' || b[at + 2] != '3' ||
        b[at + 3] != ' ')
        return fields;
    const size_t length = b[at + 8] | b[at + 9] << 8 | b[at + 10] << 16 | size_t{b[at + 11]} << 24;
    const size_t begin = at + 12;
    const size_t end = length > b.size() - begin ? b.size() : begin + length;
    std::vector<std::string> texts = read_texts(b, begin, end);
    texts.resize(11);
    // English and Japanese pairs for the first four; a Japanese text stands
    // in where the English one is empty.
    auto pair = [&](size_t i) { return texts[i].empty() ? texts[i + 1] : texts[i]; };
    fields.track = pair(0);
    fields.game = pair(2);
    fields.system = pair(4);
    fields.author = pair(6);
    fields.date = texts[8];
    fields.converter = texts[9];
    fields.notes = texts[10];
    return fields;
}

} // namespace songtool
