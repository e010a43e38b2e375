// SPDX-License-Identifier: MIT
// songtool's commands that make song files: compile of a score, import
// of a MIDI file.
#pragma once

#include <string>
#include <vector>

namespace songtool::commands {

// Each runs its command on the arguments after its name and returns the
// status songtool ends with.
int compile_command(std::vector<std::string> args);
int import_command(std::vector<std::string> args);

} // namespace songtool::commands
