// SPDX-License-Identifier: MIT
// What songtool info tells of a register log: its format, its chips and
// their clock, its writes, its length and loop, its GD3 tag, and the
// loudness of its render.
#pragma once

#include <string>

#include "tools/register_logs/register_log.h"

namespace songtool {

// The description, a line each, beginning with the file's name.
std::string describe_register_log(const RegisterLog &log, const std::string &path);

// Reads and describes the log, then renders it as `render` would (its
// loop once more, and the fade) into a scratch file and adds the loudness
// of that; throws std::runtime_error with what went wrong.
// `name` is how the description names the file.
std::string describe_log_file(const std::string &path, const std::string &name, uint32_t imf_rate,
                              double longest_seconds);

} // namespace songtool
