// SPDX-License-Identifier: MIT
// songtool's commands that describe: info of a song, MIDI file or register
// log, notes of a song as the chip sounds them, timbre of a bank's timbre.
#pragma once

#include <string>
#include <vector>

namespace songtool::commands {

// Each runs its command on the arguments after its name and returns the
// status songtool ends with.
int describe(std::vector<std::string> args);
int list_notes(std::vector<std::string> args);
int describe_timbre(std::vector<std::string> args);

} // namespace songtool::commands
