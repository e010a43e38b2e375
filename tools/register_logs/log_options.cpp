// SPDX-License-Identifier: MIT
#include "tools/register_logs/log_options.h"

#include <algorithm>
#include <cstdlib>

#include "tools/register_logs/imf_file.h"

namespace songtool {

namespace {

// The value after `flag`, taken out with it; false when the flag is not
// there, `missing` set when it has no value.
bool take_value(std::vector<std::string> &args, const std::string &flag, std::string &value,
                bool &missing) {
    auto at = std::find(args.begin(), args.end(), flag);
    if (at == args.end()) return false;
    missing = at + 1 == args.end();
    if (!missing) value = at[1];
    args.erase(at, missing ? at + 1 : at + 2);
    return true;
}

bool whole_number(const std::string &text, unsigned long &number, unsigned long most) {
    char *end = nullptr;
    number = strtoul(text.c_str(), &end, 10);
    return !text.empty() && text[0] != '-' && text[0] != '+' && *end == 0 && number <= most;
}

} // namespace

std::string take_log_options(std::vector<std::string> &args, LogRenderRequest &request,
                             bool &given) {
    given = false;
    std::string value;
    bool missing = false;
    unsigned long number = 0;
    if (take_value(args, "--loops", value, missing)) {
        given = true;
        if (missing || !whole_number(value, number, 1000))
            return "--loops needs a number of repeats, 0 to 1000";
        request.loops = static_cast<int>(number);
    }
    if (take_value(args, "--imf-rate", value, missing)) {
        given = true;
        const bool known =
            !missing && whole_number(value, number, 1000) &&
            std::find(std::begin(imf_rates), std::end(imf_rates), number) != std::end(imf_rates);
        if (!known) return "--imf-rate takes 560, 700 or 280";
        request.imf_rate = static_cast<uint32_t>(number);
    }
    auto mono = std::find(args.begin(), args.end(), "--mono");
    if (mono != args.end()) {
        given = true;
        request.mono = true;
        args.erase(mono);
    }
    return "";
}

} // namespace songtool
