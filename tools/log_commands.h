// SPDX-License-Identifier: MIT
// What songtool's commands take of register logs (VGM, compressed VGM,
// DBRAWOPL and IMF files), which the chip model plays alone: the options of
// render, info and play, and the refusal of the commands that need a song.
#pragma once

#include <string>
#include <vector>

#include "tools/analysis/render.h"
#include "tools/command_line.h"
#include "tools/register_logs/log_render.h"

namespace songtool {

// --loops N, --mono and --imf-rate 560|700|280 (render); --loops and
// --imf-rate (play); --imf-rate (info).
extern const std::vector<KnownOption> log_render_options;
extern const std::vector<KnownOption> log_play_options;
extern const KnownOption imf_rate_option;

// Reads those of the options that were given into `request`; returns what
// is wrong with one (for the usage message), or an empty text.
std::string read_log_options(const CommandLine &line, LogRenderRequest &request);

// Whether any of them was given.
bool log_options_given(const CommandLine &line);

// Why `command` does not take the file at `path`, a register log (it has no
// tracks or notes of a song), naming the command that plays it; empty when
// the file is no log, or the command takes it.
std::string why_not_a_log_command(const std::string &command, const std::string &path);

// Refuses that command on stderr; true when it did.
bool refused_log_command(const std::string &command, const std::string &name,
                         const std::string &path);

// Renders the log at `log` (named `name`) by the chip model alone into the
// output, kind, longest and output stage that `request` says, with the
// progress on a terminal; an empty text, or what went wrong.
std::string render_log(const std::string &name, const std::string &log,
                       const RenderRequest &request, LogRenderRequest log_request);

} // namespace songtool
