// SPDX-License-Identifier: MIT
// A reader of VGM captures written from the format alone: a 0x80-byte
// header, then 0x5A register writes, waits (0x61 nn nn, 0x62, 0x63, 0x7n)
// and the end marker 0x66, then the GD3 tag with its eleven texts.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct VgmWrite {
    uint64_t sample; // 44100 Hz samples from the start
    int reg, value;
};

struct VgmFile {
    bool valid = false;
    std::string error;
    uint32_t version = 0, total_samples = 0, ym3812_clock = 0;
    std::vector<VgmWrite> writes;
    uint64_t end_sample = 0;
    std::vector<std::string> gd3; // the tag's texts, a character beyond ASCII read as '?'
};

inline uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline VgmFile read_vgm(const std::string &path) {
    VgmFile f;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 0x80 || std::string(b.begin(), b.begin() + 4) != "Vgm ") {
        f.error = "no header";
        return f;
    }
    if (le32(b, 0x04) + 4 != b.size()) {
        f.error = "end-of-file offset";
        return f;
    }
    f.version = le32(b, 0x08);
    f.total_samples = le32(b, 0x18);
    f.ym3812_clock = le32(b, 0x50);
    for (size_t at = 0x0C; at < 0x80; at += 4)
        if (at != 0x14 && at != 0x18 && at != 0x34 && at != 0x50 && le32(b, at) != 0) {
            f.error = "non-zero header field";
            return f;
        }
    size_t at = 0x34 + le32(b, 0x34);
    uint64_t sample = 0;
    while (at < b.size()) {
        uint8_t cmd = b[at];
        if (cmd == 0x5A && at + 2 < b.size()) {
            f.writes.push_back({sample, b[at + 1], b[at + 2]});
            at += 3;
        } else if (cmd == 0x61 && at + 2 < b.size()) {
            sample += b[at + 1] | b[at + 2] << 8;
            at += 3;
        } else if (cmd == 0x62) {
            sample += 735, ++at;
        } else if (cmd == 0x63) {
            sample += 882, ++at;
        } else if ((cmd & 0xF0) == 0x70) {
            sample += (cmd & 0x0F) + 1u, ++at;
        } else if (cmd == 0x66) {
            f.end_sample = sample;
            // The tag follows the end marker at once, and ends the file.
            size_t tag = 0x14 + le32(b, 0x14);
            if (tag != at + 1 || tag + 12 > b.size() ||
                std::string(b.begin() + tag, b.begin() + tag + 4) != "Gd3 " ||
                le32(b, tag + 4) != 0x100 || tag + 12 + le32(b, tag + 8) != b.size()) {
                f.error = "no GD3 tag after the end";
                return f;
            }
            std::string text;
            for (size_t unit = tag + 12; unit + 1 < b.size(); unit += 2) {
                uint32_t code = b[unit] | b[unit + 1] << 8;
                if (code == 0) {
                    f.gd3.push_back(text);
                    text.clear();
                } else if (code < 0x80) {
                    text += static_cast<char>(code);
                } else {
                    text += '?';
                }
            }
            f.valid = f.gd3.size() == 11;
            if (!f.valid) f.error = "a GD3 tag of " + std::to_string(f.gd3.size()) + " texts";
            return f;
        } else {
            f.error = "unknown command";
            return f;
        }
    }
    f.error = "no end marker";
    return f;
}

} // namespace
