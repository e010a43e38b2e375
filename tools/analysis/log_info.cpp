// SPDX-License-Identifier: MIT
#include "tools/analysis/log_info.h"

#include <stdexcept>

#include "tools/analysis/loudness.h"
#include "tools/analysis/render.h"
#include "tools/register_logs/log_render.h"
#include "tools/song_files/temporary_output.h"

namespace songtool {

std::string describe_register_log(const RegisterLog &log, const std::string &path) {
    std::string text =
        path + ": " + log.format + ", " +
        (log.chips == 2 ? "two " + log.chip_name + "s (left and right)" : "a " + log.chip_name) +
        " at " + std::to_string(log.clock) + " Hz\n";
    text += "  " + std::to_string(log.writes.size()) + " register writes, lasting " +
            describe_length(double(log.length) / log.time_rate);
    if (log.loops)
        text += ", looping from " + describe_length(double(log.loop_time) / log.time_rate);
    text += "\n";
    const std::pair<const char *, const std::string *> fields[] = {{"title", &log.tag.track},
                                                                   {"game", &log.tag.game},
                                                                   {"system", &log.tag.system},
                                                                   {"author", &log.tag.author},
                                                                   {"date", &log.tag.date}};
    for (const auto &[name, value] : fields)
        if (!value->empty()) text += "  " + std::string(name) + ": " + *value + "\n";
    for (const std::string &name : log.skipped)
        text += "  not played: " + name + "\n";
    return text;
}

std::string describe_log_file(const std::string &path, const std::string &name, uint32_t imf_rate,
                              double longest_seconds) {
    std::string text = describe_register_log(read_register_log(path, imf_rate), name);
    TemporaryOutput render(".wav");
    LogRenderRequest request;
    request.log_path = path;
    request.output = render.path;
    request.imf_rate = imf_rate;
    request.longest_seconds = longest_seconds;
    request.mono = true; // loudness is measured on one channel
    request.tell_skipped = false;
    const std::string failure = render_register_log(request);
    if (!failure.empty()) throw std::runtime_error(failure);
    return text + describe_loudness(measure_file_loudness(render.path)) + "\n";
}

} // namespace songtool
