// SPDX-License-Identifier: MIT
// A VGM file's OPL part, ours or from elsewhere: the YM3812s (or, in a file
// without one, the YM3526s) with their clock, their register writes on the
// file's time grid of 44,100 Hz, the file's length and loop, and its GD3
// tag. The commands of other chips are passed over and named; data blocks
// are passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/register_logs/register_log.h"

namespace songtool {

inline constexpr uint32_t vgm_sample_rate = 44100;

// Reads the file; throws std::runtime_error when it is no VGM file, has no
// YM3812 or YM3526, or holds a command that the format does not know.
RegisterLog read_vgm(const std::vector<uint8_t> &vgm);

struct ChipWrite {
    uint64_t sample = 0; // 44100 Hz samples from the start of the file
    uint8_t reg = 0;
    uint8_t value = 0;
};

struct VgmChipPart {
    uint32_t clock = 0;            // the YM3812's clock in Hz
    uint32_t sample_rate = 0;      // its samples a second, clock / 72 rounded
    uint64_t samples = 0;          // in the file's 44,100 Hz samples, to its end marker
    std::vector<ChipWrite> writes; // to the first chip, in order
};

// The first chip's part of the file, as read_vgm reads it.
VgmChipPart read_vgm_chip_part(const std::vector<uint8_t> &vgm);

// A command of a VGM file's data: the bytes it takes, its own included (0
// for one that the format does not know), and the 44,100 Hz samples it
// waits.
struct VgmCommand {
    size_t length = 0;
    uint32_t wait = 0;
};
// The command at `at`, of the bytes before `end`: one that is cut off there
// has a length that runs past it.
VgmCommand vgm_command(const std::vector<uint8_t> &bytes, size_t at, size_t end);

} // namespace songtool
