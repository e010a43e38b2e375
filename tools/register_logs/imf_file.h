// SPDX-License-Identifier: MIT
// The music files of early-1990s DOS games, IMF: units of four bytes (a
// register, its value, a 16-bit delay in the game's ticks), the whole file
// in type 0, a length word and then that many bytes in type 1. The ticks'
// rate belongs to the game, not the file.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/register_logs/register_log.h"

namespace songtool {

// The rates that games play IMF files at, the first the default.
inline constexpr uint32_t imf_rates[] = {560, 700, 280};

// Throws std::runtime_error for a file that holds no unit.
RegisterLog read_imf(const std::vector<uint8_t> &imf, uint32_t rate);

} // namespace songtool
