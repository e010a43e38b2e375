// Runs songtool or tunbox as a child process with its outputs captured.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProgramResult {
    std::string out;
    std::string err;
    int status = -1; // the exit status, or -1 when the child did not exit
};

// Standard input is /dev/null; TUNBOX_OUTPUT is removed from the environment
// unless `settings` sets it.
ProgramResult run_program(const std::string &program, const std::vector<std::string> &arguments,
                          const std::vector<std::pair<std::string, std::string>> &settings = {});

// A file in the tests' scratch folder.
std::string scratch_path(const std::string &name);
