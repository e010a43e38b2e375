// SPDX-License-Identifier: MIT
// Reader of register logs: "w SAMPLE REG VALUE" lines (decimal sample index,
// hexadecimal register and value; applied in file order just before that
// sample), one "end SAMPLE" line, blank lines and "#" comments skipped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ym3812/chip.h"

namespace ym3812_log {

struct Write {
    uint64_t sample;
    uint8_t reg;
    uint8_t value;
};

struct RegisterLog {
    std::vector<Write> writes;
    uint64_t end = 0;
};

// Reads a log; false when the file cannot be opened or a line is malformed.
inline bool read_register_log(const std::string &path, RegisterLog &log) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char line[256];
    bool ok = true;
    bool ended = false;
    uint64_t last = 0;
    while (ok && std::fgets(line, sizeof line, f)) {
        char word[16] = {};
        if (std::sscanf(line, "%15s", word) != 1 || word[0] == '#') continue;
        unsigned long long sample = 0;
        unsigned reg = 0, value = 0;
        if (std::strcmp(word, "w") == 0 &&
            std::sscanf(line, " w %llu %x %x", &sample, &reg, &value) == 3 && reg <= 0xFF &&
            value <= 0xFF && sample >= last && !ended) {
            log.writes.push_back({sample, static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
            last = sample;
        } else if (std::strcmp(word, "end") == 0 && std::sscanf(line, " end %llu", &sample) == 1 &&
                   sample >= last) {
            log.end = sample;
            ended = true;
        } else {
            ok = false;
        }
    }
    std::fclose(f);
    return ok && ended;
}

// Plays a log into a chip: renders up to each write with `render`, applies
// it with `write`, renders on to the end of the log or to `limit` samples,
// whichever comes first. `out` holds that many samples. Any chip model
// serves: `write(chip, reg, value)`, `render(chip, out, count)`.
template <typename Chip, typename WriteFunction, typename Render>
void play_log(const RegisterLog &log, Chip &chip, int16_t *out, uint64_t limit, WriteFunction write,
              Render render) {
    uint64_t done = 0;
    const uint64_t end = log.end < limit ? log.end : limit;
    for (const Write &w : log.writes) {
        if (w.sample >= end) break;
        if (w.sample > done) {
            render(chip, out + done, static_cast<size_t>(w.sample - done));
            done = w.sample;
        }
        write(chip, w.reg, w.value);
    }
    if (end > done) render(chip, out + done, static_cast<size_t>(end - done));
}

using RenderFunction = void (*)(ym3812::Chip &, int16_t *, size_t);

inline void play_register_log(const RegisterLog &log, ym3812::Chip &chip, int16_t *out,
                              uint64_t limit, RenderFunction render) {
    play_log(log, chip, out, limit, &ym3812::chip_write, render);
}

} // namespace ym3812_log
