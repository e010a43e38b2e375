// SPDX-License-Identifier: MIT
// The content of gzip-compressed bytes, as a .vgz file holds its VGM file,
// and bytes compressed so (for .vgz files made from VGM files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace songtool {

// The most that a compressed file may grow to in memory.
inline constexpr uint64_t largest_uncompressed = uint64_t{1} << 30;

// The uncompressed bytes; throws std::runtime_error when the data is
// damaged, cut short, or would grow past `limit` bytes.
std::vector<uint8_t> gunzip(const std::vector<uint8_t> &compressed,
                            uint64_t limit = largest_uncompressed);

// The bytes compressed at zlib's best level, with gzip's header and trailer.
std::vector<uint8_t> gzip(const std::vector<uint8_t> &bytes);

} // namespace songtool
