// SPDX-License-Identifier: MIT
// Small register logs for the tests, built byte by byte as each format
// lays them out, and a reader of the WAV files that songtool writes: its
// channels and its INFO texts.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

inline void put_le(std::vector<uint8_t> &b, size_t at, uint32_t value, int bytes = 4) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void append_le(std::vector<uint8_t> &b, uint32_t value, int bytes) {
    b.resize(b.size() + bytes);
    put_le(b, b.size() - bytes, value, bytes);
}

// A VGM file of version 1.71 with one or two OPL chips, built command by
// command; its header of 0x100 bytes.
struct VgmBuilder {
    uint32_t ym3812_clock = 3579545;
    uint32_t ym3526_clock = 0;
    bool dual = false;
    std::vector<uint8_t> data;
    size_t loop_at = SIZE_MAX; // where in `data` the loop begins
    std::vector<uint8_t> gd3;

    // A write: to the YM3812 (5A, AA for the second), or the YM3526 (5B).
    void w(uint8_t reg, uint8_t value, int chip = 0) {
        const uint8_t command = ym3812_clock != 0 ? 0x5A : 0x5B;
        data.insert(data.end(), {static_cast<uint8_t>(command + chip * 0x50), reg, value});
    }
    void wait(uint32_t samples) {
        for (; samples > 0; samples -= std::min<uint32_t>(samples, 65535)) {
            data.push_back(0x61);
            append_le(data, std::min<uint32_t>(samples, 65535), 2);
        }
    }
    void loop_here() { loop_at = data.size(); }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b(0x100, 0);
        b[0] = 'V', b[1] = 'g', b[2] = 'm', b[3] = ' ';
        put_le(b, 0x08, 0x171);
        put_le(b, 0x34, 0x100 - 0x34);
        const uint32_t dual_bit = dual ? 0x40000000 : 0;
        if (ym3812_clock) put_le(b, 0x50, ym3812_clock | dual_bit);
        if (ym3526_clock) put_le(b, 0x54, ym3526_clock | dual_bit);
        if (loop_at != SIZE_MAX) put_le(b, 0x1C, static_cast<uint32_t>(0x100 + loop_at - 0x1C));
        b.insert(b.end(), data.begin(), data.end());
        b.push_back(0x66);
        if (!gd3.empty()) {
            put_le(b, 0x14, static_cast<uint32_t>(b.size() - 0x14));
            b.insert(b.end(), gd3.begin(), gd3.end());
        }
        put_le(b, 0x04, static_cast<uint32_t>(b.size() - 4));
        return b;
    }
};

// A GD3 tag of eleven texts (ASCII here) in UTF-16.
inline std::vector<uint8_t> gd3_of(const std::vector<std::string> &texts) {
    std::vector<uint8_t> body;
    for (size_t i = 0; i < 11; ++i) {
        for (char c : i < texts.size() ? texts[i] : std::string())
            append_le(body, static_cast<uint8_t>(c), 2);
        append_le(body, 0, 2);
    }
    std::vector<uint8_t> tag = {'G', 'd', '3', ' '};
    append_le(tag, 0x100, 4);
    append_le(tag, static_cast<uint32_t>(body.size()), 4);
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

// One OPL write of a note's set-up: register and value.
struct RegisterValue {
    uint8_t reg, value;
};

// Channel 0 as a pure sine: the modulator silent, the carrier at full
// level with an instant attack, a sustained envelope and a fast release.
inline const std::vector<RegisterValue> sine_voice = {
    {0x20, 0x01}, {0x40, 0x3F}, {0x60, 0xFF}, {0x80, 0x0F}, {0x23, 0x21},
    {0x43, 0x00}, {0x63, 0xF0}, {0x83, 0x0F}, {0xC0, 0x00},
};
// F-number 0x16B in block 4: 363 * 49,715.9 / 2^16 Hz at the chip's clock.
constexpr uint8_t note_a0 = 0x6B, note_on_b0 = 0x31, note_off_b0 = 0x11;
constexpr double note_hz = 363 * (3579545.0 / 72) / 65536;

// A WAV file's sound and its INFO texts (INAM, IPRD, IART, ICRD, ICMT ...).
struct WavFile {
    unsigned channels = 0, rate = 0;
    std::vector<int16_t> samples; // interleaved
    std::map<std::string, std::string> info;
    bool valid = false;
};

inline uint32_t le_at(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline WavFile read_wav(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    WavFile wav;
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return wav;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const size_t size = std::min<size_t>(le_at(b, at + 4), b.size() - at - 8);
        const size_t body = at + 8;
        if (id == "fmt " && size >= 16) {
            wav.channels = b[body + 2] | b[body + 3] << 8;
            wav.rate = le_at(b, body + 4);
        } else if (id == "data") {
            for (size_t i = body; i + 1 < body + size; i += 2)
                wav.samples.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
            wav.valid = true;
        } else if (id == "LIST" && size >= 4 &&
                   std::string(b.begin() + body, b.begin() + body + 4) == "INFO") {
            for (size_t t = body + 4; t + 8 <= body + size;) {
                const size_t length = std::min<size_t>(le_at(b, t + 4), body + size - t - 8);
                std::string text(b.begin() + t + 8, b.begin() + t + 8 + length);
                wav.info[std::string(b.begin() + t, b.begin() + t + 4)] = text.c_str();
                t += 8 + length + (length & 1);
            }
        }
        at = body + size + (size & 1);
    }
    return wav;
}

// One channel of interleaved samples.
inline std::vector<int16_t> channel_of(const WavFile &wav, unsigned channel) {
    std::vector<int16_t> samples;
    for (size_t i = channel; i < wav.samples.size(); i += wav.channels)
        samples.push_back(wav.samples[i]);
    return samples;
}

} // namespace
