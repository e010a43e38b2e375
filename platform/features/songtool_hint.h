// SPDX-License-Identifier: MIT
// The player's word for a file that songtool plays better: a MIDI file
// without FM instrument events (which the player plays with its default
// timbres, as any song) is imported by songtool play, and a register log
// (VGM, DBRAWOPL, IMF), which is no song at all, is played by it.
#pragma once

#include <string>

namespace pc {

// Says so on standard error, once in a run and when it is a terminal, when
// the file at `path` is such a file; says nothing for a song file or a
// file of no known kind.
void hint_at_songtool(const std::string &path);

// Power-on for a test or a tool that runs the player in process: no hint.
void songtool_hint_reset();

} // namespace pc
