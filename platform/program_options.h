// SPDX-License-Identifier: MIT
// The options that both programs take as their first argument, as command
// line tools take them: -h or --help, --version, and anything else that
// begins with "-" refused as an unknown option (usage errors end with 2).
// Plain code over C strings, for the DOS build as well.
#pragma once

#include "platform/platform.h"

enum class ProgramOption { none, help, version, unknown };

// The status of a wrong command line.
constexpr int usage_error_status = 2;

inline bool same_text(const char *a, const char *b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// What the first argument asks for; none for a file (and for "-" alone).
inline ProgramOption program_option(const char *argument) {
    if (same_text(argument, "--help") || same_text(argument, "-h")) return ProgramOption::help;
    if (same_text(argument, "--version")) return ProgramOption::version;
    if (argument[0] == '-' && argument[1] != 0) return ProgramOption::unknown;
    return ProgramOption::none;
}

// "PROGRAM: unknown option ARGUMENT" and the usage, on standard error.
inline void report_unknown_option(const char *program, const char *argument, const char *usage) {
    write_stderr(program);
    write_stderr(": unknown option ");
    write_stderr(argument);
    write_stderr("\n");
    write_stderr(usage);
}
