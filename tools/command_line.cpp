// SPDX-License-Identifier: MIT
#include "tools/command_line.h"

#include <cstdlib>

namespace songtool {

CommandLine::CommandLine(const std::vector<std::string> &args,
                         const std::vector<KnownOption> &known) {
    bool options_ended = false;
    for (size_t i = 0; i < args.size() && error.empty(); ++i) {
        const std::string &arg = args[i];
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            help = true;
            continue;
        }
        const KnownOption *matched = nullptr;
        for (const KnownOption &option : known)
            if (arg == option.name) matched = &option;
        if (!matched) {
            error = "unknown option " + arg;
        } else if (!matched->value) {
            given_.emplace_back(arg, "");
        } else if (i + 1 >= args.size()) {
            error = arg + " needs " + matched->value;
        } else {
            given_.emplace_back(arg, args[++i]);
        }
    }
}

bool CommandLine::has(const std::string &name) const {
    for (const auto &[option, value] : given_)
        if (option == name) return true;
    return false;
}

std::string CommandLine::value(const std::string &name, const std::string &fallback) const {
    std::string found = fallback;
    for (const auto &[option, value] : given_)
        if (option == name) found = value;
    return found;
}

std::vector<std::string> CommandLine::values(const std::string &name) const {
    std::vector<std::string> found;
    for (const auto &[option, value] : given_)
        if (option == name) found.push_back(value);
    return found;
}

bool CommandLine::number(const std::string &name, double lowest, double highest,
                         double &number) const {
    const std::string text = value(name);
    char *end = nullptr;
    const double read = strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != 0 || !(read >= lowest && read <= highest)) return false;
    number = read;
    return true;
}

} // namespace songtool
