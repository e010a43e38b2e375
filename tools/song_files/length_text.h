// SPDX-License-Identifier: MIT
// How the tools write a length of time: in hours, minutes and seconds to a
// tenth ("1:02:03.4", "2:03.4").
#pragma once

#include <string>

namespace songtool {

std::string describe_length(double seconds);

// The longest song exported unless asked otherwise: a day.
inline constexpr double default_longest_seconds = 24 * 3600.0;

} // namespace songtool
