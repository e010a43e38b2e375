// SPDX-License-Identifier: MIT
#include "tools/export_commands.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/features/file_kind.h"
#include "platform/host/child_program.h"
#include "platform/host/host_signals.h"
#include "platform/host/new_file_check.h"
#include "platform/host/output_file.h"
#include "tools/analysis/loudness.h"
#include "tools/analysis/render.h"
#include "tools/analysis/resample.h"
#include "tools/analysis/whole_song.h"
#include "tools/command_support.h"
#include "tools/import_messages.h"
#include "tools/log_commands.h"
#include "tools/midi_import/converted_song.h"
#include "tools/register_logs/log_render.h"
#include "tools/standard_streams.h"

namespace songtool::commands {

namespace {

// The loudness of what was written; on standard error when standard output
// carries the render itself.
void print_loudness(const std::string &sound_file, FILE *stream) {
    fprintf(stream, "%s\n",
            songtool::describe_loudness(songtool::measure_file_loudness(sound_file)).c_str());
}

bool is_device(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// The kind of file a render or capture writes ("wav", "flac", "vgm"): by
// --format, else by the output's ending; standard output and a device
// (/dev/null) take a WAV file (a VGM capture for `vgm`). Empty when none fits.
std::string output_kind(const std::string &command, const CommandLine &line) {
    const std::string &output = line.operands[1];
    const bool stream_or_device = output == songtool::standard_stream || is_device(output);
    if (command == "vgm")
        return pc::name_ends_with(output, ".vgm") || stream_or_device ? "vgm" : "";
    const std::string format = line.value("--format");
    if (format == "wav" || format == "flac") return format;
    if (!format.empty()) return "";
    if (pc::name_ends_with(output, ".wav")) return "wav";
    if (pc::name_ends_with(output, ".flac")) return "flac";
    return stream_or_device ? "wav" : "";
}

// The rate of "--rate HZ"; 0 when not given, -1 when not a rate.
int read_rate(const CommandLine &line) {
    if (!line.has("--rate")) return 0;
    const std::string value = line.value("--rate");
    char *end = nullptr;
    const long rate = strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != 0 || rate < songtool::lowest_rate ||
        rate > songtool::highest_rate)
        return -1;
    return static_cast<int>(rate);
}

// Ends songtool by the request to end that failed a render, once what it
// made is gone; returns 1 when there was none.
int failed_render(const std::string &song, const std::string &failure) {
    fprintf(stderr, "songtool: %s: %s\n", song.c_str(), failure.c_str());
    int request_to_end = songtool::render_end_request();
    if (request_to_end == 0) request_to_end = songtool::register_log_end_request();
    // The break of songtool's own run of the player.
    if (request_to_end == 0) request_to_end = pc::signals_break_signal();
    if (request_to_end != 0) {
        signal(request_to_end, SIG_DFL);
        raise(request_to_end);
    }
    return 1;
}

// Renders or captures `song` (found, or copied from standard input) into
// `target` of `kind`, or into the request's stream, by what the file holds:
// a register log by the chip model alone, a song through the player, a MIDI
// file through the import first.
std::string render_into(const std::string &command, const std::string &name,
                        const std::string &song, songtool::RenderRequest request,
                        const songtool::LogRenderRequest &log_request,
                        const songtool::ImportOptions &options) {
    request.song = song;
    const pc::FileKind kind = pc::file_kind_of(song);
    const std::string not_for_logs = songtool::why_not_a_log_command(command, song);
    if (!not_for_logs.empty()) return not_for_logs;
    if (pc::is_register_log(kind)) return songtool::render_log(name, song, request, log_request);
    std::unique_ptr<songtool::ConvertedSong> converted;
    if (kind == pc::FileKind::midi) {
        converted = std::make_unique<songtool::ConvertedSong>(song, options);
        request.song = converted->path();
        tell_warnings(name, converted->report().warnings);
        fprintf(stderr, "%s: %s\n", name.c_str(),
                songtool::import_summary(converted->report()).c_str());
        // Past one song image the whole is played in process.
        if (!converted->in_one_image())
            return songtool::export_images(converted->images(), request.kind, request.output,
                                           request.longest_seconds, request.raw);
    }
    request.name = name;
    request.progress = isatty(2);
    return songtool::render_song(request);
}

// Renders or captures `song` into the output that `line` names, through a
// render at the chip's own rate first when another `rate` is asked (0:
// none), and through a scratch file to standard output; scaled to
// `loudness_target` LUFS unless NaN, and the loudness told when asked. An
// empty text, or what went wrong.
std::string render_through_files(const std::string &command, const CommandLine &line,
                                 const std::string &name, const std::string &song,
                                 songtool::RenderRequest request, int rate,
                                 const songtool::LogRenderRequest &log_request,
                                 double loudness_target) {
    const std::string &output = line.operands[1];
    const bool to_standard_output = output == songtool::standard_stream;
    std::unique_ptr<songtool::TemporaryOutput> streamed, chip_render;
    if (to_standard_output)
        streamed = std::make_unique<songtool::TemporaryOutput>("." + request.kind);
    const std::string target = streamed ? streamed->path : output;
    request.output = target;
    if (rate > 0) {
        chip_render = std::make_unique<songtool::TemporaryOutput>(".wav");
        request.output = chip_render->path;
        request.kind = "wav";
    }
    std::string failure =
        render_into(command, name, song, request, log_request, import_options(line));
    if (failure.empty() && chip_render)
        failure = songtool::resample_sound_file(chip_render->path, target,
                                                output_kind(command, line) == "flac"
                                                    ? pc::SoundFileFormat::flac
                                                    : pc::SoundFileFormat::wav,
                                                rate);
    if (failure.empty() && !std::isnan(loudness_target))
        failure = songtool::scale_to_loudness(target, loudness_target);
    if (!failure.empty()) return failure;
    if (line.has("--loudness")) print_loudness(target, to_standard_output ? stderr : stdout);
    return to_standard_output ? songtool::copy_to_standard_output(target) : "";
}

int export_song(const std::string &command, std::vector<std::string> args) {
    std::vector<KnownOption> known = {player_option, longest_option, no_level_option};
    if (command == "render") {
        known.insert(known.end(), {{"--loudness", nullptr},
                                   {"--loudness-target", "a loudness in LUFS"},
                                   {"--raw", nullptr},
                                   {"--rate", "a number of samples a second"},
                                   {"--format", "wav or flac"}});
        known.insert(known.end(), songtool::log_render_options.begin(),
                     songtool::log_render_options.end());
    }
    CommandLine line(args, known);
    int status = 0;
    if (!read_command_line(line, status)) return status;
    songtool::LogRenderRequest log_request;
    const std::string wrong = songtool::read_log_options(line, log_request);
    if (!wrong.empty()) return usage_error(wrong);
    songtool::RenderRequest request;
    request.player = line.value("--player");
    request.raw = line.has("--raw");
    if (!read_longest(line, request.longest_seconds))
        return usage_error("--longest needs a number of hours");
    const int rate = read_rate(line);
    if (rate < 0)
        return usage_error("--rate needs a number of samples a second from " +
                           std::to_string(songtool::lowest_rate) + " to " +
                           std::to_string(songtool::highest_rate));
    double loudness_target = NAN;
    if (line.has("--loudness-target") && !line.number("--loudness-target", -70, 0, loudness_target))
        return usage_error("--loudness-target needs a loudness in LUFS, -70 to 0");
    if (line.operands.size() != 2)
        return usage_error(command + " takes a song file and an output file");
    const std::string &name = line.operands[0];
    const std::string &output = line.operands[1];
    request.kind = output_kind(command, line);
    if (request.kind.empty())
        return usage_error(command == "vgm" ? "vgm writes a .vgm file, not " + output
                           : line.has("--format")
                               ? "--format takes wav or flac"
                               : "render writes a .wav or a .flac file, not " + output);
    const bool to_standard_output = output == songtool::standard_stream;
    if (!to_standard_output) {
        std::string unmakeable = pc::why_file_cannot_be_made(output);
        if (!unmakeable.empty()) {
            fprintf(stderr, "songtool: cannot create %s: %s\n", output.c_str(), unmakeable.c_str());
            return 1;
        }
    }
    if (output_is_an_input(output, {{name, "the song being exported"}})) return 1;
    std::unique_ptr<songtool::TemporaryOutput> input_copy;
    const std::string song = songtool::input_path(name, input_copy);
    const pc::FileKind kind = pc::file_kind_of(song);
    if (songtool::log_options_given(line) && !pc::is_register_log(kind))
        return usage_error("--loops, --mono and --imf-rate are for register logs; " + name +
                           " is " + pc::file_kind_text(kind));
    std::unique_ptr<songtool::BrokenPipeAsFailure> broken_pipe;
    if (to_standard_output) broken_pipe = std::make_unique<songtool::BrokenPipeAsFailure>();
    // A WAV render reaches standard output as it is made; a FLAC file or a
    // VGM capture, whose header is written last, and a render whose
    // loudness is told go through a scratch file; so do a MIDI file, which
    // may take several song images, and a render scaled to a loudness.
    const bool streamed = to_standard_output && request.kind == "wav" && !line.has("--loudness") &&
                          std::isnan(loudness_target) && kind != pc::FileKind::midi;
    if (streamed) request.stream = songtool::standard_output_stream(rate);
    std::string failure =
        streamed ? render_into(command, name, song, request, log_request, import_options(line))
                 : render_through_files(command, line, name, song, request, rate, log_request,
                                        loudness_target);
    input_copy.reset();
    if (songtool::standard_output_closed(failure)) {
        signal(SIGPIPE, SIG_DFL);
        raise(SIGPIPE);
    }
    if (!failure.empty()) return failed_render(name, failure);
    return 0;
}

} // namespace

// Plays a song, or a MIDI file through the import, with tunbox on the
// terminal: its sound, its keys (Escape stops it), its texts and its exit
// status. A break or a request to end reaches tunbox, which stops the song
// as Escape does; songtool waits for it and removes what it converted.
int play_command(std::vector<std::string> args) {
    std::vector<KnownOption> known = {player_option, no_level_option};
    known.insert(known.end(), songtool::log_play_options.begin(), songtool::log_play_options.end());
    CommandLine line(args, known);
    int command_status = 0;
    if (!read_command_line(line, command_status)) return command_status;
    songtool::LogRenderRequest log_request;
    const std::string wrong = songtool::read_log_options(line, log_request);
    if (!wrong.empty()) return usage_error(wrong);
    if (line.operands.size() != 1) return usage_error("play takes one song or MIDI file");
    std::string player = line.value("--player", songtool::default_player());
    std::unique_ptr<songtool::ConvertedSong> converted;
    std::unique_ptr<songtool::TemporaryOutput> copy;
    std::string song = songtool::input_path(line.operands[0], copy);
    const pc::FileKind kind = pc::file_kind_of(song);
    // A register log plays through the chip model alone.
    if (pc::is_register_log(kind)) {
        log_request.log_path = song;
        log_request.name = line.operands[0];
        const std::string failure = songtool::play_register_log(log_request);
        if (failure.empty()) return 0;
        copy.reset();
        return failed_render(line.operands[0], failure);
    }
    if (kind == pc::FileKind::midi) {
        converted = std::make_unique<songtool::ConvertedSong>(song, import_options(line));
        song = converted->path();
        tell_warnings(line.operands[0], converted->report().warnings);
        fprintf(stderr, "%s: %s\n", line.operands[0].c_str(),
                songtool::import_summary(converted->report()).c_str());
        fflush(stdout);
        // Past one song image the whole is played in process.
        if (!converted->in_one_image()) return songtool::play_images(converted->images());
    }
    fflush(stdout);
    // The break and the requests to end are the player's to answer, from
    // before it starts, so that none can end songtool and leave the player
    // running.
    pc::ChildRun run(pc::EndRequests::ignored);
    pc::ChildProgram child;
    child.program = player;
    child.arguments = {song};
    child.cannot_run = "songtool: cannot run the player " + player;
    if (int error = run.start(child)) {
        fprintf(stderr, "songtool: cannot start the player: %s\n", strerror(error));
        return 1;
    }
    const int status = run.wait_for_end();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    fprintf(stderr, "songtool: the player was stopped by signal %d\n", WTERMSIG(status));
    return 1;
}

int render_command(std::vector<std::string> args) { return export_song("render", std::move(args)); }
int vgm_command(std::vector<std::string> args) { return export_song("vgm", std::move(args)); }

} // namespace songtool::commands
