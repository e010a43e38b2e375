// SPDX-License-Identifier: MIT
#include "tools/command_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host/output_file.h"
#include "tools/standard_streams.h"

namespace songtool::commands {

ImportOptions import_options(const CommandLine &line) {
    ImportOptions options;
    options.level = !line.has("--no-level");
    return options;
}

bool read_command_line(const CommandLine &line, int &status) {
    if (!line.error.empty()) {
        status = usage_error(line.error);
        return false;
    }
    if (line.help) {
        status = print_help();
        return false;
    }
    return true;
}

bool read_longest(const CommandLine &line, double &seconds) {
    if (!line.has("--longest")) return true;
    const std::string value = line.value("--longest");
    char *end = nullptr;
    double hours = strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != 0 || !(hours > 0 && hours <= 1e6)) return false;
    seconds = hours * 3600;
    return true;
}

bool output_is_an_input(const std::string &output, const std::vector<Input> &inputs) {
    if (output == songtool::standard_stream) return false;
    for (const Input &input : inputs)
        if (input.path != songtool::standard_stream && pc::same_output_file(input.path, output)) {
            fprintf(stderr, "songtool: %s is %s; nothing was written\n", output.c_str(),
                    input.what.c_str());
            return true;
        }
    return false;
}

std::vector<Input> bank_inputs(const std::vector<std::string> &banks) {
    std::vector<Input> inputs;
    for (const std::string &bank : banks)
        inputs.push_back({bank, "a bank that the command reads"});
    return inputs;
}

} // namespace songtool::commands
