// SPDX-License-Identifier: MIT
// A count with its noun, singular for one: "1 instrument", "3 tracks".
#pragma once

#include <cstdint>
#include <string>

namespace songtool {

// `many` is the plural where it is not the singular with an "s".
inline std::string counted(uint64_t count, const std::string &one, const std::string &many = "") {
    return std::to_string(count) + " " + (count == 1 ? one : many.empty() ? one + "s" : many);
}

} // namespace songtool
