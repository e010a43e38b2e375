// SPDX-License-Identifier: MIT
#include "tools/log_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/features/file_kind.h"
#include "platform/host/wall_clock.h"
#include "tools/analysis/progress.h"
#include "tools/register_logs/imf_file.h"

namespace songtool {

namespace {

const KnownOption loops_option = {"--loops", "a number of repeats, 0 to 1000"};
const KnownOption mono_option = {"--mono", nullptr};

bool whole_number(const std::string &text, unsigned long &number, unsigned long most) {
    char *end = nullptr;
    number = strtoul(text.c_str(), &end, 10);
    return !text.empty() && text[0] != '-' && text[0] != '+' && *end == 0 && number <= most;
}

} // namespace

const KnownOption imf_rate_option = {"--imf-rate", "560, 700 or 280"};
const std::vector<KnownOption> log_render_options = {loops_option, mono_option, imf_rate_option};
const std::vector<KnownOption> log_play_options = {loops_option, imf_rate_option};

std::string read_log_options(const CommandLine &line, LogRenderRequest &request) {
    unsigned long number = 0;
    if (line.has("--loops")) {
        if (!whole_number(line.value("--loops"), number, 1000))
            return "--loops needs a number of repeats, 0 to 1000";
        request.loops = static_cast<int>(number);
    }
    if (line.has("--imf-rate")) {
        const bool known =
            whole_number(line.value("--imf-rate"), number, 1000) &&
            std::find(std::begin(imf_rates), std::end(imf_rates), number) != std::end(imf_rates);
        if (!known) return "--imf-rate takes 560, 700 or 280";
        request.imf_rate = static_cast<uint32_t>(number);
    }
    request.mono = line.has("--mono");
    return "";
}

bool log_options_given(const CommandLine &line) {
    return line.has("--loops") || line.has("--mono") || line.has("--imf-rate");
}

std::string why_not_a_log_command(const std::string &command, const std::string &path) {
    const pc::FileKind kind = pc::file_kind_of(path);
    if (!pc::is_register_log(kind) || command == "render" || command == "info" || command == "play")
        return "";
    return std::string("is ") + pc::file_kind_text(kind) + ", which " + command +
           " does not take; songtool render plays it";
}

bool refused_log_command(const std::string &command, const std::string &name,
                         const std::string &path) {
    const std::string why = why_not_a_log_command(command, path);
    if (why.empty()) return false;
    fprintf(stderr, "songtool: %s: %s\n", name.c_str(), why.c_str());
    return true;
}

std::string render_log(const std::string &name, const std::string &log,
                       const RenderRequest &request, LogRenderRequest log_request) {
    log_request.log_path = log;
    log_request.name = name;
    log_request.output = request.output;
    log_request.flac = request.kind == "flac";
    log_request.longest_seconds = request.longest_seconds;
    log_request.raw = request.raw;
    log_request.stream = request.stream;
    const uint64_t started_ms = pc::wall_clock_ms();
    if (isatty(2))
        log_request.show_progress = [started_ms](double done, double total) {
            show_progress(done, total, started_ms);
        };
    return render_register_log(log_request);
}

} // namespace songtool
