// SPDX-License-Identifier: MIT
// The arguments of one songtool command: its options, each known by name
// and taking a value or not, and its operands. Anything else that begins
// with "-" is refused as an unknown option; "-" alone is an operand
// (standard input or output), and "--" ends the options.
#pragma once

#include <string>
#include <vector>

namespace songtool {

struct KnownOption {
    const char *name;  // "--player"
    const char *value; // what its value is ("a program"); nullptr: a flag
};

class CommandLine {
  public:
    // Reads `args` against `known` (-h and --help are known to every
    // command); on a usage error `error` says what is wrong.
    CommandLine(const std::vector<std::string> &args, const std::vector<KnownOption> &known);

    std::string error;
    std::vector<std::string> operands;
    bool help = false;

    bool has(const std::string &name) const;
    // The option's last value; `fallback` when it was not given.
    std::string value(const std::string &name, const std::string &fallback = "") const;
    // Every value the option was given, in order.
    std::vector<std::string> values(const std::string &name) const;
    // The option's value as a number from `lowest` to `highest` into
    // `number`; false when it is none.
    bool number(const std::string &name, double lowest, double highest, double &number) const;

  private:
    std::vector<std::pair<std::string, std::string>> given_;
};

} // namespace songtool
