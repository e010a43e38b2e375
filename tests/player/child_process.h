// Runs a program as a child process with its standard output and standard
// error captured apart.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ChildResult {
    std::string out;     // everything written to standard output
    std::string err;     // everything written to standard error
    int status = -1;     // exit status, or -1 when the child did not exit
};

// Runs `program` with `arguments`, in an environment that is the test's own
// without the variables that choose the card's outputs and the test faults,
// plus `settings` (name, value). Standard input is /dev/null.
ChildResult run_child(const std::string &program, const std::vector<std::string> &arguments,
                      const std::vector<std::pair<std::string, std::string>> &settings = {});
