// SPDX-License-Identifier: MIT
// The score compiler: a line-based text score in, a song file for the player
// out. The format is described in docs/score-format.md. It reads the score
// (score_reader.h, over the lexer of score_lexer.h and the banks of
// timbre_bank.h), settles it (score_settle.h) and writes the song
// (song_writer.h).
#pragma once

#include <string>
#include <vector>

#include "tools/score/timbre_bank.h"

namespace songtool {

// Compiles the score in `text`, read from `path` (used in messages, and as
// the folder that `bank` lines are relative to). `extra_banks` are read
// before the score's own; `banks_read`, when given, receives every bank file
// read. Throws SourceError.
std::vector<uint8_t> compile_score(const std::string &path, const std::string &text,
                                   const std::vector<std::string> &extra_banks = {},
                                   std::vector<std::string> *banks_read = nullptr);

// Reads and compiles the score file at `path`.
std::vector<uint8_t> compile_score_file(const std::string &path,
                                        const std::vector<std::string> &extra_banks = {},
                                        std::vector<std::string> *banks_read = nullptr);

} // namespace songtool
