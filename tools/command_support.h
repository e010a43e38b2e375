// SPDX-License-Identifier: MIT
// What songtool's commands share: the options several take, the reading of
// their arguments and of --longest, the usage error, and the refusal of an
// output that is one of the command's inputs.
#pragma once

#include <string>
#include <vector>

#include "tools/command_line.h"
#include "tools/midi_import/midi_import.h"

namespace songtool::commands {

inline const KnownOption player_option = {"--player", "a program"};
inline const KnownOption longest_option = {"--longest", "a number of hours"};
inline const KnownOption no_level_option = {"--no-level", nullptr};

// Says what is wrong and the usage on standard error; returns the status
// of a usage error (2).
int usage_error(const std::string &message);
// Prints the usage and the help on standard output; returns 0.
int print_help();

// How a MIDI file is imported for one run: its level placed unless
// --no-level.
ImportOptions import_options(const CommandLine &line);

// Reads a command's arguments; nullopt-like: false when the command is
// done, with `status` what it ends with (help shown, or a usage error).
bool read_command_line(const CommandLine &line, int &status);

// The value of "--longest HOURS" in seconds; false when it is not a number
// of hours above 0 and at most a million (the player's clock counts far
// beyond that, but not to infinity).
bool read_longest(const CommandLine &line, double &seconds);

// An input of a command with what it is in messages ("the score being
// compiled").
struct Input {
    std::string path;
    std::string what;
};

// An output that is one of the files it is made from would destroy that
// file: it is refused, by device and number and so through links, before
// anything is written. True (and said) when `output` is one of `inputs`;
// the standard streams ("-") are never the same file.
bool output_is_an_input(const std::string &output, const std::vector<Input> &inputs);

// The banks that a command reads as its inputs.
std::vector<Input> bank_inputs(const std::vector<std::string> &banks);

} // namespace songtool::commands
