// SPDX-License-Identifier: MIT
#include "tools/register_logs/vgm_file.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "tools/register_logs/gd3_text.h"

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

// The chip that a command writes, for the line that names what was not
// played; empty for the commands that write no chip (waits, data blocks,
// streams) and for those of chips the format leaves unnamed.
std::string chip_of_command(uint8_t command) {
    static const char *const first[16] = {
        "SN76489", "YM2413", "YM2612", "YM2612", "YM2151", "YM2203",  "YM2608", "YM2608",
        "YM2610",  "YM2610", "YM3812", "YM3526", "Y8950",  "YMZ280B", "YMF262", "YMF262"};
    static const char *const pcm[16] = {"RF5C68",     "RF5C164",  "PWM",     "Game Boy DMG",
                                        "NES APU",    "MultiPCM", "uPD7759", "OKIM6258",
                                        "OKIM6295",   "HuC6280",  "K053260", "Pokey",
                                        "WonderSwan", "SAA1099",  "ES5506",  "GA20"};
    static const char *const memory[9] = {"SegaPCM", "RF5C68",     "RF5C164", "MultiPCM", "QSound",
                                          "SCSP",    "WonderSwan", "VSU",     "X1-010"};
    static const char *const wide[7] = {"YMF278B", "YMF271", "SCC1",  "K054539",
                                        "C140",    "ES5503", "ES5506"};
    if (command == 0x4F || command == 0x50) return "SN76489";
    if (command == 0x30 || command == 0x3F) return "second SN76489";
    if (command >= 0x50 && command <= 0x5F) return first[command - 0x50];
    if (command == 0xA0) return "AY8910";
    if (command >= 0xA1 && command <= 0xAF) return std::string("second ") + first[command - 0xA0];
    if (command >= 0x80 && command <= 0x8F) return "YM2612";
    if (command >= 0xB0 && command <= 0xBF) return pcm[command - 0xB0];
    if (command >= 0xC0 && command <= 0xC8) return memory[command - 0xC0];
    if (command >= 0xD0 && command <= 0xD6) return wide[command - 0xD0];
    if (command == 0xE1) return "C352";
    return "";
}

// Of the OPL chips that the header gives a clock, the one that is played:
// the YM3812 (its commands 5A, and AA for a second), else the YM3526 (5B
// and AB), whose model is the YM3812's with wave select held off.
struct PlayedChip {
    uint8_t command = 0;
    uint32_t clock = 0;
    bool dual = false;
};

PlayedChip played_chip(const std::vector<uint8_t> &b, uint32_t version, size_t data,
                       RegisterLog &log) {
    // The clocks of the YM3812 and the YM3526 lie in the header from version
    // 1.51 on; bit 30 of a clock says that there are two of the chip.
    auto clock_at = [&](size_t at) {
        return version >= 0x151 && data >= at + 4 ? le32(b, at) : uint32_t{0};
    };
    const uint32_t ym3812 = clock_at(0x50), ym3526 = clock_at(0x54);
    PlayedChip chip;
    if ((ym3812 & 0x3FFFFFFF) != 0) {
        chip = {0x5A, ym3812 & 0x3FFFFFFF, (ym3812 & 0x40000000) != 0};
    } else if ((ym3526 & 0x3FFFFFFF) != 0) {
        chip = {0x5B, ym3526 & 0x3FFFFFFF, (ym3526 & 0x40000000) != 0};
        log.chip_name = "YM3526";
        log.wave_select = false;
    } else {
        throw std::runtime_error("has no YM3812: its sound is for other chips");
    }
    log.clock = chip.clock;
    log.chips = chip.dual ? 2 : 1;
    // A clock that makes no sample a second leaves nothing to render at.
    if ((chip.clock + ym3812::master_clocks_per_sample / 2) / ym3812::master_clocks_per_sample == 0)
        throw std::runtime_error("its " + log.chip_name + "'s clock of " +
                                 std::to_string(chip.clock) + " Hz is too low to render (" +
                                 std::to_string(ym3812::master_clocks_per_sample / 2) +
                                 " Hz at least)");
    return chip;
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

RegisterLog read_vgm(const std::vector<uint8_t> &b) {
    if (b.size() < 0x40 || std::string(b.begin(), b.begin() + 4) != "Vgm ")
        throw std::runtime_error("is not a VGM file");
    const uint32_t version = le32(b, 0x08);
    size_t data = 0x40;
    if (version >= 0x150 && le32(b, 0x34) != 0) data = 0x34 + size_t{le32(b, 0x34)};
    const size_t end = std::min<size_t>(b.size(), size_t{le32(b, 0x04)} + 4);
    if (data > end) throw std::runtime_error("is not a VGM file: its data lies past its end");

    RegisterLog log;
    char format[32];
    snprintf(format, sizeof format, "VGM %x.%02x", version >> 8, version & 0xFF);
    log.format = format;
    log.time_rate = vgm_sample_rate;
    const PlayedChip chip = played_chip(b, version, data, log);
    const size_t loop_at = le32(b, 0x1C) == 0 ? 0 : 0x1C + size_t{le32(b, 0x1C)};
    const size_t tag_at = le32(b, 0x14) == 0 ? 0 : 0x14 + size_t{le32(b, 0x14)};
    if (tag_at != 0) log.tag = read_gd3(b, tag_at);

    uint64_t sample = 0;
    size_t at = data;
    while (at < end && b[at] != 0x66) {
        if (at == loop_at) {
            log.loops = true;
            log.loop_write = log.writes.size();
            log.loop_time = sample;
        }
        const uint8_t command = b[at];
        const VgmCommand c = vgm_command(b, at, end);
        if (c.length == 0)
            throw std::runtime_error("holds the unknown command " + hex(command) + " at byte " +
                                     std::to_string(at));
        if (at + c.length > end) break;
        if (command == chip.command || (command == chip.command + 0x50 && chip.dual)) {
            log.writes.push_back({sample, static_cast<uint8_t>(command == chip.command ? 0 : 1),
                                  b[at + 1], b[at + 2]});
        } else {
            std::string other = chip_of_command(command);
            if (!other.empty() &&
                std::find(log.skipped.begin(), log.skipped.end(), other) == log.skipped.end())
                log.skipped.push_back(other);
        }
        sample += c.wait;
        at += c.length;
    }
    log.length = sample;
    // A loop with nothing in it would repeat for ever in no time.
    if (log.loops && log.loop_time == log.length) log.loops = false;
    return log;
}

VgmChipPart read_vgm_chip_part(const std::vector<uint8_t> &vgm) {
    const RegisterLog log = read_vgm(vgm);
    VgmChipPart part;
    part.clock = log.clock;
    part.sample_rate =
        (log.clock + ym3812::master_clocks_per_sample / 2) / ym3812::master_clocks_per_sample;
    part.samples = log.length;
    for (const LogWrite &w : log.writes)
        if (w.chip == 0) part.writes.push_back({w.time, w.reg, w.value});
    return part;
}

} // namespace songtool
