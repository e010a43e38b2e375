// SPDX-License-Identifier: MIT
// The raw OPL captures of a DOS emulator, "DBRAWOPL" files, in both their
// layouts: version 0.1 (a register byte and its value, with codes for the
// delays, the chip switch and an escape) and version 2.0 (pairs of a code
// and a value, the codes mapped to registers by a table in the header, the
// top bit of a code choosing the second chip). Delays are milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/register_logs/register_log.h"

namespace songtool {

// Throws std::runtime_error with what is wrong with a damaged file, or one
// of a version or layout that is not known.
RegisterLog read_dro(const std::vector<uint8_t> &dro);

} // namespace songtool
