// SPDX-License-Identifier: MIT
// Reading a VGM file's GD3 tag: its English texts (or the Japanese ones
// where only those are given) as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/emulated_pc/gd3_tag.h"

namespace songtool {

// The tag at byte `at` of the file; empty fields where there is none, or
// where it is cut short by the file's end.
pc::Gd3Fields read_gd3(const std::vector<uint8_t> &file, size_t at);

} // namespace songtool
