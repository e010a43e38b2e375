// SPDX-License-Identifier: MIT
// Runs a program as a child process, with its standard output and standard
// error captured apart.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProgramResult {
    std::string out; // everything written to standard output
    std::string err; // everything written to standard error
    int status = -1; // the exit status, or -1 when the child did not exit
};

// Runs `program` (a path, or a name looked for on PATH) with `arguments`, no
// shell between. Standard input is /dev/null. The environment is the test's
// own without the variables that choose the card's outputs and the test
// faults, and without the one that would send a tmux client to the session
// that the tests run in, plus `settings` (name, value).
ProgramResult run_program(const std::string &program, const std::vector<std::string> &arguments,
                          const std::vector<std::pair<std::string, std::string>> &settings = {});

// What a program (the first of `command`, the rest its arguments) writes to
// standard output.
std::string program_output(const std::vector<std::string> &command);
