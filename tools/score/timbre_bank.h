// SPDX-License-Identifier: MIT
// Timbres by name: the `timbre` lines of banks and scores.
#pragma once

#include <map>
#include <string>

#include "tools/score/score_lexer.h"
#include "tools/song_files/song_file.h"

namespace songtool {

// A named timbre and where it was defined.
struct NamedTimbre {
    Timbre timbre{};
    bool one_operator = false; // defined with the modulator's values only (a drum of one slot)
    std::string file;
    int line = 0;
};

using TimbreBank = std::map<std::string, NamedTimbre>;

// "timbre NAME v0 ... v13 [| v0 ... v13]" of `file`: its name goes to `name`.
// Throws SourceError.
NamedTimbre parse_timbre_line(const std::string &file, const Line &line, std::string &name);

// Puts the timbre of a `timbre` line of the file `path` into `bank`; one
// that the same file defines twice is an error. Throws SourceError.
void add_timbre_line(const std::string &path, const Line &line, TimbreBank &bank);

// Reads the `timbre` lines of a bank file (comments and blank lines aside)
// into `bank`. Throws SourceError.
void read_bank(const std::string &path, const std::string &text, TimbreBank &bank);

} // namespace songtool
