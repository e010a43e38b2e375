// SPDX-License-Identifier: MIT
// The YM3812's part of a VGM file, ours or from elsewhere: its clock, its
// register writes on the file's time grid of 44,100 Hz, and the file's
// length. The commands of other chips, data blocks and the GD3 tag are
// passed over; of two YM3812s the first is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace songtool {

inline constexpr uint32_t vgm_sample_rate = 44100;

struct ChipWrite {
    uint64_t sample = 0; // 44100 Hz samples from the start of the file
    uint8_t reg = 0;
    uint8_t value = 0;
};

struct VgmChipPart {
    uint32_t clock = 0;            // the YM3812's clock in Hz
    uint32_t sample_rate = 0;      // its samples a second, clock / 72 rounded
    uint64_t samples = 0;          // in the file's 44,100 Hz samples, to its end marker
    std::vector<ChipWrite> writes; // to the first YM3812, in order
};

// Reads the file; throws std::runtime_error when it is no VGM file, has no
// YM3812, or holds a command that the format does not know.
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
