// SPDX-License-Identifier: MIT
// The options of a register log's render on songtool's command line:
// --loops N, --mono and --imf-rate 560|700|280.
#pragma once

#include <string>
#include <vector>

#include "tools/register_logs/log_render.h"

namespace songtool {

// Takes the options out of `args` into `request`; returns what is wrong
// with one (for the usage message), or an empty text. `given` says whether
// any was there.
std::string take_log_options(std::vector<std::string> &args, LogRenderRequest &request,
                             bool &given);

} // namespace songtool
