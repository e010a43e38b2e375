// The score compiler: a line-based text score in, a song file for the player
// out. The format is described in docs/score-format.md.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "song_file.h"

namespace songtool {

// A named timbre and where it was defined.
struct NamedTimbre {
    Timbre timbre{};
    bool one_operator = false; // defined with the modulator's values only (a drum of one slot)
    std::string file;
    int line = 0;
};

using TimbreBank = std::map<std::string, NamedTimbre>;

// Reads the `timbre` lines of a bank file (comments and blank lines aside)
// into `bank`. Throws SourceError.
void read_bank(const std::string &path, const std::string &text, TimbreBank &bank);

// Compiles the score in `text`, read from `path` (used in messages, and as
// the folder that `bank` lines are relative to). `extra_banks` are read
// before the score's own. Throws SourceError.
std::vector<uint8_t> compile_score(const std::string &path, const std::string &text,
                                   const std::vector<std::string> &extra_banks = {});

// Reads and compiles the score file at `path`.
std::vector<uint8_t> compile_score_file(const std::string &path,
                                        const std::vector<std::string> &extra_banks = {});

} // namespace songtool
