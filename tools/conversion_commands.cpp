// SPDX-License-Identifier: MIT
#include "tools/conversion_commands.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "tools/command_support.h"
#include "tools/import_messages.h"
#include "tools/log_commands.h"
#include "tools/midi_import/import_check.h"
#include "tools/midi_import/import_level.h"
#include "tools/midi_import/midi_file.h"
#include "tools/midi_import/midi_import.h"
#include "tools/score/score.h"
#include "tools/standard_streams.h"

namespace songtool::commands {

namespace {

std::string file_stem(const std::string &path) {
    std::string name = path.substr(path.rfind('/') + 1);
    return name.substr(0, name.rfind('.'));
}

} // namespace

int import_command(std::vector<std::string> args) {
    CommandLine line(args, {{"--bank", "a file"},
                            {"--rhythm", "auto, on or off"},
                            {"--report", nullptr},
                            {"--end-early", nullptr},
                            no_level_option});
    int status = 0;
    if (!read_command_line(line, status)) return status;
    songtool::ImportOptions options;
    options.banks = line.values("--bank");
    const std::string rhythm = line.value("--rhythm", "auto");
    if (rhythm == "auto")
        options.rhythm = songtool::ImportOptions::Rhythm::automatic;
    else if (rhythm == "on")
        options.rhythm = songtool::ImportOptions::Rhythm::on;
    else if (rhythm == "off")
        options.rhythm = songtool::ImportOptions::Rhythm::off;
    else
        return usage_error("--rhythm takes auto, on or off");
    const bool report = line.has("--report");
    options.end_early = line.has("--end-early");
    options.level = !line.has("--no-level");
    const std::vector<std::string> &files = line.operands;
    if (files.size() != 2) return usage_error("import takes a MIDI file and an output file");
    std::vector<Input> inputs = bank_inputs(options.banks);
    inputs.push_back({files[0], "the MIDI file being imported"});
    if (output_is_an_input(files[1], inputs)) return 1;
    options.title = files[0] == songtool::standard_stream ? "standard input" : file_stem(files[0]);
    std::unique_ptr<songtool::TemporaryOutput> copy;
    const std::string midi = songtool::input_path(files[0], copy);
    if (songtool::refused_log_command("import", files[0], midi)) return 1;
    try {
        songtool::ImportResult result =
            songtool::import_levelled(songtool::read_file(midi), options);
        songtool::write_file(files[1], result.song);
        if (report) {
            fputs(songtool::describe_import(result.report).c_str(), stdout);
            fputs(songtool::describe_playback(songtool::play_import(result)).c_str(), stdout);
        } else {
            tell_warnings(files[0], result.report.warnings);
        }
        printf("%s: %s\n", files[1].c_str(), songtool::import_summary(result.report).c_str());
        if (!result.report.thinned.empty())
            fprintf(stderr, "songtool: %s: songtool play, render and vgm of it play it whole\n",
                    files[0].c_str());
    } catch (const songtool::MidiError &e) {
        return import_failed(files[0], e);
    } catch (const songtool::SongTooLarge &e) {
        return import_failed(files[0], e);
    }
    return 0;
}

int compile_command(std::vector<std::string> args) {
    CommandLine line(args, {{"--bank", "a file"}});
    int status = 0;
    if (!read_command_line(line, status)) return status;
    if (line.operands.size() != 2) return usage_error("compile takes a score and an output file");
    const std::string &score = line.operands[0], &output = line.operands[1];
    if (output_is_an_input(output, {{score, "the score being compiled"}})) return 1;
    // The score's own banks are known once it is read.
    std::vector<std::string> banks_read;
    std::vector<uint8_t> song =
        songtool::compile_score_file(score, line.values("--bank"), &banks_read);
    if (output_is_an_input(output, bank_inputs(banks_read))) return 1;
    songtool::write_file(output, song);
    return 0;
}

} // namespace songtool::commands
