// SPDX-License-Identifier: MIT
#include "gd3_tag.h"

namespace pc {

namespace {

void put_le32(std::vector<uint8_t> &bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_unit(std::vector<uint8_t> &bytes, uint32_t unit) {
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
}

// A UTF-8 text as UTF-16 little-endian with its terminating 0. A byte that
// begins no character of UTF-8 stands for itself (Latin-1), and so does the
// lead of a sequence that is no character (longer than it needs to be, past
// U+10FFFF, a surrogate), so that no 0 comes inside a text; a 0 of the text
// itself is left out.
void put_text(std::vector<uint8_t> &bytes, const std::string &text) {
    constexpr uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    for (size_t i = 0; i < text.size();) {
        uint8_t lead = static_cast<uint8_t>(text[i]);
        int more = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        uint32_t code = more ? lead & (0x3F >> more) : lead;
        bool whole = i + more < text.size();
        for (int k = 1; whole && k <= more; ++k)
            whole = (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80;
        for (int k = 1; whole && k <= more; ++k)
            code = code << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        if (!whole || code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            more = 0;
            code = lead;
        }
        i += 1 + static_cast<size_t>(more);
        if (code == 0) continue;
        if (code >= 0x10000) {
            code -= 0x10000;
            put_unit(bytes, 0xD800 | code >> 10);
            put_unit(bytes, 0xDC00 | (code & 0x3FF));
        } else {
            put_unit(bytes, code);
        }
    }
    put_unit(bytes, 0);
}

} // namespace

std::vector<uint8_t> gd3_tag(const Gd3Fields &fields) {
    const std::string none;
    std::vector<uint8_t> texts;
    for (const std::string *text :
         {&fields.track, &none, &fields.game, &none, &fields.system, &none, &fields.author, &none,
          &fields.date, &fields.converter, &fields.notes})
        put_text(texts, *text);
    std::vector<uint8_t> tag = {'G', 'd', '3', ' '};
    put_le32(tag, 0x00000100);
    put_le32(tag, static_cast<uint32_t>(texts.size()));
    tag.insert(tag.end(), texts.begin(), texts.end());
    return tag;
}

} // namespace pc
