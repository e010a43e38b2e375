// SPDX-License-Identifier: MIT
// songtool's commands that play through the player or the chip model:
// render into a WAV or FLAC file, vgm into a VGM capture, play on the
// terminal.
#pragma once

#include <string>
#include <vector>

namespace songtool::commands {

// Each runs its command on the arguments after its name and returns the
// status songtool ends with.
int render_command(std::vector<std::string> args);
int vgm_command(std::vector<std::string> args);
int play_command(std::vector<std::string> args);

} // namespace songtool::commands
