// SPDX-License-Identifier: MIT
#include "song_title.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace pc {

namespace {

constexpr uint8_t track_name = 0x03;

// A reader over the first track's chunk that stops at its end.
struct Reader {
    const uint8_t *at;
    const uint8_t *end;

    bool has(size_t count) const { return static_cast<size_t>(end - at) >= count; }
    int byte() { return at < end ? *at++ : -1; }
    // A variable-length quantity; false when it runs off the end.
    bool quantity(uint32_t &value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            int b = byte();
            if (b < 0) return false;
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
};

uint32_t be32(const uint8_t *at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

} // namespace

std::string song_title(const uint8_t *bytes, size_t length) {
    if (length < 14) return {};
    uint32_t header_length = be32(bytes + 4);
    if (header_length > length - 8 || length - 8 - header_length < 8) return {};
    const uint8_t *chunk = bytes + 8 + header_length;
    uint32_t data_length = be32(chunk + 4);
    const uint8_t *data = chunk + 8;
    size_t room = static_cast<size_t>(bytes + length - data);
    Reader track{data, data + (data_length < room ? data_length : room)};

    uint8_t status = 0;
    uint32_t delta, size;
    while (track.quantity(delta)) {
        int b = track.byte();
        if (b < 0) break;
        if (b & 0x80)
            status = static_cast<uint8_t>(b);
        else
            --track.at; // running status: the byte is data
        if (status == 0xFF) {
            int type = track.byte();
            if (type < 0 || !track.quantity(size) || !track.has(size)) break;
            if (type == track_name) return std::string(track.at, track.at + size);
            if (type == 0x2F) break;
            track.at += size;
        } else if (status == 0xF0 || status == 0xF7) {
            if (!track.quantity(size) || !track.has(size)) break;
            track.at += size;
        } else if (status >= 0x80) {
            size_t data_bytes = (status & 0xE0) == 0xC0 ? 1 : 2;
            if (!track.has(data_bytes)) break;
            track.at += data_bytes;
        } else {
            break; // data before any status
        }
    }
    return {};
}

std::string song_file_title(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    return song_title(bytes.data(), bytes.size());
}

TitleParts title_parts(const std::string &title) {
    size_t open = title.rfind(" (");
    if (open == std::string::npos || title.empty() || title.back() != ')') return {title, "", ""};
    std::string inside = title.substr(open + 2, title.size() - open - 3);
    TitleParts parts{title.substr(0, open), inside, ""};
    size_t comma = inside.rfind(", ");
    if (comma != std::string::npos) {
        std::string year = inside.substr(comma + 2);
        bool digits = !year.empty() && year.find_first_not_of("0123456789") == std::string::npos;
        if (digits) parts = {title.substr(0, open), inside.substr(0, comma), year};
    }
    return parts;
}

std::string without_control_characters(const std::string &text) {
    std::string shown;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) shown += c;
    return shown;
}

} // namespace pc
