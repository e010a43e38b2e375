// SPDX-License-Identifier: MIT
#include "tools/description_commands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/features/file_kind.h"
#include "tools/analysis/capture_notes.h"
#include "tools/analysis/log_info.h"
#include "tools/analysis/render.h"
#include "tools/analysis/song_info.h"
#include "tools/analysis/timbre_sound.h"
#include "tools/command_support.h"
#include "tools/info_command.h"
#include "tools/log_commands.h"
#include "tools/register_logs/log_render.h"
#include "tools/standard_streams.h"

namespace songtool::commands {

int describe(std::vector<std::string> args) {
    CommandLine line(args,
                     {player_option, longest_option, songtool::imf_rate_option, no_level_option});
    int status = 0;
    if (!read_command_line(line, status)) return status;
    double longest = songtool::default_longest_seconds;
    if (!read_longest(line, longest)) return usage_error("--longest needs a number of hours");
    songtool::LogRenderRequest log_request;
    const std::string wrong = songtool::read_log_options(line, log_request);
    if (!wrong.empty()) return usage_error(wrong);
    if (line.operands.size() != 1) return usage_error("info takes one song file");
    std::unique_ptr<songtool::TemporaryOutput> copy;
    const std::string song = songtool::input_path(line.operands[0], copy);
    if (pc::is_register_log(pc::file_kind_of(song))) {
        fputs(songtool::describe_log_file(song, line.operands[0], log_request.imf_rate, longest)
                  .c_str(),
              stdout);
        return 0;
    }
    const std::string &name = line.operands[0];
    const std::string player = line.value("--player");
    if (pc::file_kind_of(song) != pc::FileKind::midi)
        return songtool::describe_song_file(song, name, player, longest);
    return songtool::describe_midi_file(song, name, import_options(line), player, longest);
}

int list_notes(std::vector<std::string> args) {
    CommandLine line(args, {player_option, {"--every", "a number of ticks"}});
    int status = 0;
    if (!read_command_line(line, status)) return status;
    uint32_t every = 0;
    if (line.has("--every")) {
        const std::string value = line.value("--every");
        char *end = nullptr;
        const unsigned long long ticks = strtoull(value.c_str(), &end, 10);
        if (ticks == 0 || *end != 0 || value.front() == '-' || ticks > UINT32_MAX)
            return usage_error("--every needs a number of ticks");
        every = static_cast<uint32_t>(ticks);
    }
    if (line.operands.size() != 1) return usage_error("notes takes one song file");
    std::unique_ptr<songtool::TemporaryOutput> copy;
    const std::string song = songtool::input_path(line.operands[0], copy);
    if (songtool::refused_log_command("notes", line.operands[0], song)) return 1;
    songtool::SongInfo info = songtool::analyse_song(songtool::read_file(song));
    songtool::CaptureNotes notes =
        songtool::capture_notes(songtool::render_to_memory(song, "vgm", line.value("--player")));
    fputs(songtool::describe_capture(notes, info, every).c_str(), stdout);
    return 0;
}

int describe_timbre(std::vector<std::string> args) {
    CommandLine line(args, {player_option});
    int status = 0;
    if (!read_command_line(line, status)) return status;
    const std::vector<std::string> &operands = line.operands;
    if (operands.size() != 2 && operands.size() != 3)
        return usage_error("timbre takes a bank, a timbre's name and a note");
    std::string note = operands.size() == 3 ? operands[2] : "c4";
    try {
        songtool::TimbreSound sound =
            songtool::measure_timbre(operands[0], operands[1], note, line.value("--player"));
        fputs(songtool::describe_timbre(operands[1], sound).c_str(), stdout);
    } catch (const songtool::TimbreError &e) {
        fprintf(stderr, "songtool: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace songtool::commands
