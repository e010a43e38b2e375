// SPDX-License-Identifier: MIT
#include "tools/register_logs/vgm_file.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "ym3812/chip.h"

namespace songtool {

namespace {

uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

std::string hex(unsigned value) {
    char text[8];
    snprintf(text, sizeof text, "%02X", value);
    return text;
}

// The bytes of a command of fixed length, its own byte included; 0 for a
// command that the format does not define.
size_t command_length(uint8_t command) {
    if (command >= 0x30 && command <= 0x3F) return 2;
    if (command >= 0x40 && command <= 0x4E) return 3;
    if (command == 0x4F || command == 0x50) return 2;
    if (command >= 0x51 && command <= 0x5F) return 3;
    if (command == 0x61) return 3;
    if (command == 0x62 || command == 0x63) return 1;
    if (command == 0x64) return 4;
    if (command == 0x68) return 12;
    if (command >= 0x70 && command <= 0x8F) return 1;
    static const size_t stream_lengths[6] = {5, 5, 6, 11, 2, 5}; // 90h to 95h
    if (command >= 0x90 && command <= 0x95) return stream_lengths[command - 0x90];
    if (command >= 0xA0 && command <= 0xBF) return 3;
    if (command >= 0xC0 && command <= 0xDF) return 4;
    if (command >= 0xE0) return 5;
    return 0;
}

} // namespace

VgmCommand vgm_command(const std::vector<uint8_t> &b, size_t at, size_t end) {
    const uint8_t command = b[at];
    VgmCommand c;
    if (command == 0x67) {
        // A data block: 67 66 type, its size in 31 bits, its bytes.
        c.length = at + 7 > end ? 7 : 7 + size_t{le32(b, at + 3) & 0x7FFFFFFF};
        return c;
    }
    c.length = command_length(command);
    if (at + c.length > end) return c;
    if (command == 0x61)
        c.wait = b[at + 1] | b[at + 2] << 8;
    else if (command == 0x62)
        c.wait = 735;
    else if (command == 0x63)
        c.wait = 882;
    else if (command >= 0x70 && command <= 0x7F)
        c.wait = (command & 0x0F) + 1u;
    else if (command >= 0x80 && command <= 0x8F)
        c.wait = command & 0x0F;
    return c;
}

VgmChipPart read_vgm_chip_part(const std::vector<uint8_t> &b) {
    if (b.size() < 0x40 || std::string(b.begin(), b.begin() + 4) != "Vgm ")
        throw std::runtime_error("is not a VGM file");
    uint32_t version = le32(b, 0x08);
    size_t data = 0x40;
    if (version >= 0x150 && le32(b, 0x34) != 0) data = 0x34 + size_t{le32(b, 0x34)};
    size_t end = std::min<size_t>(b.size(), size_t{le32(b, 0x04)} + 4);
    if (data > end) throw std::runtime_error("is not a VGM file: its data lies past its end");

    VgmChipPart part;
    // The YM3812's clock lies in the header from version 1.51 on; bit 31
    // says that there are two.
    if (version >= 0x151 && data >= 0x54) part.clock = le32(b, 0x50) & 0x3FFFFFFF;
    if (part.clock == 0) throw std::runtime_error("has no YM3812: its sound is for other chips");
    part.sample_rate =
        (part.clock + ym3812::master_clocks_per_sample / 2) / ym3812::master_clocks_per_sample;
    // A clock that makes no sample a second leaves nothing to render at.
    if (part.sample_rate == 0)
        throw std::runtime_error(
            "its YM3812's clock of " + std::to_string(part.clock) + " Hz is too low to render (" +
            std::to_string(ym3812::master_clocks_per_sample / 2) + " Hz at least)");

    uint64_t sample = 0;
    size_t at = data;
    while (at < end && b[at] != 0x66) {
        const VgmCommand command = vgm_command(b, at, end);
        if (command.length == 0)
            throw std::runtime_error("holds the unknown command " + hex(b[at]) + " at byte " +
                                     std::to_string(at));
        if (at + command.length > end) break;
        if (b[at] == 0x5A) part.writes.push_back({sample, b[at + 1], b[at + 2]});
        sample += command.wait;
        at += command.length;
    }
    part.samples = sample;
    return part;
}

} // namespace songtool
