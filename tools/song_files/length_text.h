// SPDX-License-Identifier: MIT
// The one way the tools write a length of time: hours, minutes and seconds,
// the hours left out below one ("1:02:03.5", "2:03.5", "0:03.5").
#pragma once

#include <string>

namespace songtool {

// `seconds` (not below 0) rounded to `decimals` places of a second (0 to 3).
std::string time_text(double seconds, int decimals = 1);

// A length to a tenth of a second, as the tools tell a song's.
inline std::string describe_length(double seconds) { return time_text(seconds, 1); }

// The longest song played or render made unless asked otherwise
// (--longest): a day.
inline constexpr double default_longest_seconds = 24 * 3600.0;

} // namespace songtool
