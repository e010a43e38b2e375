// SPDX-License-Identifier: MIT
#include "tools/register_logs/dro_file.h"

#include <stdexcept>
#include <string>

namespace songtool {

namespace {

uint32_t le16(const std::vector<uint8_t> &b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

// The hardware a capture was made on, as each version numbers it.
enum class Hardware { opl2, dual_opl2, opl3 };

// An OPL3's second register bank (its writes come as the "second chip")
// is not in the chip model: those writes are passed over and named.
void take_hardware(RegisterLog &log, Hardware hardware) {
    if (hardware == Hardware::dual_opl2) log.chips = 2;
    if (hardware == Hardware::opl3) log.chip_name = "YMF262";
}

void add_write(RegisterLog &log, uint64_t time, uint8_t chip, uint8_t reg, uint8_t value) {
    if (chip < log.chips) {
        log.writes.push_back({time, chip, reg, value});
    } else if (log.skipped.empty()) {
        log.skipped.push_back(log.chip_name == "YMF262" ? "the YMF262's second register bank"
                                                        : "a second chip");
    }
}

RegisterLog read_version_0_1(const std::vector<uint8_t> &b) {
    RegisterLog log;
    log.format = "DBRAWOPL 0.1";
    if (b.size() < 21) throw std::runtime_error("is a DBRAWOPL capture cut short in its header");
    const uint8_t type = b[20];
    if (type > 2)
        throw std::runtime_error("is a DBRAWOPL capture for hardware " + std::to_string(type) +
                                 ", which is not known");
    take_hardware(log, type == 0   ? Hardware::opl2
                       : type == 1 ? Hardware::opl3
                                   : Hardware::dual_opl2);
    // The hardware type is a byte in early files and four bytes in later
    // ones: three zero bytes after it are its rest, not data.
    size_t at = b.size() >= 24 && b[21] == 0 && b[22] == 0 && b[23] == 0 ? 24 : 21;
    const size_t end = std::min<size_t>(b.size(), at + size_t{le32(b, 16)});
    uint64_t time = 0;
    uint8_t chip = 0;
    while (at < end) {
        const uint8_t code = b[at];
        // The delays and the escape take more bytes than a write.
        const size_t length = code == 0x02 || code == 0x03   ? 1
                              : code == 0x01 || code == 0x04 ? 3
                                                             : 2;
        if (at + length > end) break;
        if (code == 0x00)
            time += b[at + 1] + 1u;
        else if (code == 0x01)
            time += le16(b, at + 1) + 1u;
        else if (code == 0x02 || code == 0x03)
            chip = code - 0x02;
        else if (code == 0x04)
            add_write(log, time, chip, b[at + 1], b[at + 2]);
        else
            add_write(log, time, chip, code, b[at + 1]);
        at += length;
    }
    log.length = time;
    return log;
}

RegisterLog read_version_2_0(const std::vector<uint8_t> &b) {
    RegisterLog log;
    log.format = "DBRAWOPL 2.0";
    if (b.size() < 26) throw std::runtime_error("is a DBRAWOPL capture cut short in its header");
    const uint8_t type = b[20];
    if (type > 2)
        throw std::runtime_error("is a DBRAWOPL capture for hardware " + std::to_string(type) +
                                 ", which is not known");
    take_hardware(log, type == 0   ? Hardware::opl2
                       : type == 1 ? Hardware::dual_opl2
                                   : Hardware::opl3);
    if (b[21] != 0 || b[22] != 0)
        throw std::runtime_error("is a DBRAWOPL capture in data format " + std::to_string(b[21]) +
                                 " with compression " + std::to_string(b[22]) +
                                 "; only format 0 without compression is known");
    const uint8_t short_delay = b[23], long_delay = b[24], map_length = b[25];
    if (map_length > 128 || b.size() < 26u + map_length)
        throw std::runtime_error("is a DBRAWOPL capture whose register code map is damaged");
    const std::vector<uint8_t> map(b.begin() + 26, b.begin() + 26 + map_length);
    size_t at = 26u + map_length;
    const uint64_t pairs = le32(b, 12);
    const size_t end = (b.size() - at) / 2 < pairs ? b.size() : at + size_t(pairs) * 2;
    uint64_t time = 0;
    for (; at + 2 <= end; at += 2) {
        const uint8_t code = b[at], value = b[at + 1];
        if (code == short_delay) {
            time += value + 1u;
        } else if (code == long_delay) {
            time += (value + 1u) << 8;
        } else {
            if ((code & 0x7F) >= map.size())
                throw std::runtime_error("holds the register code " + std::to_string(code & 0x7F) +
                                         " at byte " + std::to_string(at) +
                                         ", past the end of its code map");
            add_write(log, time, code >> 7, map[code & 0x7F], value);
        }
    }
    log.length = time;
    return log;
}

} // namespace

RegisterLog read_dro(const std::vector<uint8_t> &b) {
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 8) != "DBRAWOPL")
        throw std::runtime_error("is not a DBRAWOPL capture");
    RegisterLog log;
    const uint32_t first = le16(b, 8), second = le16(b, 10);
    // Version 0.1 was written with its words the other way round, as 1.0,
    // and some of its files hold rubbish in the first word.
    if (first == 2 && second == 0)
        log = read_version_2_0(b);
    else if (second == 1)
        log = read_version_0_1(b);
    else
        throw std::runtime_error("is a DBRAWOPL capture of version " + std::to_string(first) + "." +
                                 std::to_string(second) + ", which is not known");
    log.time_rate = 1000;
    return log;
}

} // namespace songtool
