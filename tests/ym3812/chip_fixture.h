// SPDX-License-Identifier: MIT
// Helpers shared by the chip model's tests: a reset chip, register lists
// written at once, renders of the clipped mix or of the DAC output.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "ym3812/chip.h"
#include "ym3812/waiting_writes.h"

namespace ym3812_test {

using Writes = std::initializer_list<std::pair<uint8_t, uint8_t>>;

inline ym3812::Chip reset_chip() {
    ym3812::Chip chip;
    ym3812::chip_reset(chip);
    return chip;
}

// Writes that reach the slots before the next sample, as if made one sample
// earlier: for tests of what registers do rather than of when they land.
inline void write_now(ym3812::Chip &chip, uint8_t reg, uint8_t value) {
    ym3812::chip_write(chip, reg, value);
    ym3812::take_waiting_writes(chip);
}

inline void write_all(ym3812::Chip &chip, Writes writes) {
    for (auto [reg, value] : writes)
        write_now(chip, reg, value);
}

inline std::vector<int16_t> render_mix(ym3812::Chip &chip, size_t count) {
    std::vector<int16_t> out(count);
    ym3812::chip_render_mix(chip, out.data(), count);
    return out;
}

inline std::vector<int16_t> render(ym3812::Chip &chip, size_t count) {
    std::vector<int16_t> out(count);
    ym3812::chip_render(chip, out.data(), count);
    return out;
}

inline int64_t sum(const std::vector<int16_t> &v, size_t from = 0, size_t to = SIZE_MAX) {
    int64_t s = 0;
    for (size_t i = from; i < v.size() && i < to; ++i)
        s += v[i];
    return s;
}

inline int peak(const std::vector<int16_t> &v, size_t from = 0, size_t to = SIZE_MAX) {
    int p = 0;
    for (size_t i = from; i < v.size() && i < to; ++i)
        p = std::max(p, v[i] < 0 ? -int(v[i]) : int(v[i]));
    return p;
}

} // namespace ym3812_test
