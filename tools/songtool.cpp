// SPDX-License-Identifier: MIT
// songtool: compiles scores and imports MIDI files into song files,
// describes song files, and exports songs as sound files or register
// captures through the player; renders and plays register logs by the chip
// model alone.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/features/file_kind.h"
#include "platform/host/child_program.h"
#include "platform/host/host_signals.h"
#include "platform/host/new_file_check.h"
#include "platform/host/output_file.h"
#include "platform/host/program_folder.h"
#include "tools/analysis/capture_notes.h"
#include "tools/analysis/log_info.h"
#include "tools/analysis/loudness.h"
#include "tools/analysis/render.h"
#include "tools/analysis/resample.h"
#include "tools/analysis/song_info.h"
#include "tools/analysis/timbre_sound.h"
#include "tools/analysis/whole_song.h"
#include "tools/command_line.h"
#include "tools/import_messages.h"
#include "tools/info_command.h"
#include "tools/log_commands.h"
#include "tools/midi_import/converted_song.h"
#include "tools/midi_import/import_check.h"
#include "tools/midi_import/import_level.h"
#include "tools/midi_import/midi_file.h"
#include "tools/midi_import/midi_import.h"
#include "tools/register_logs/log_render.h"
#include "tools/score/score.h"
#include "tools/standard_streams.h"

namespace {

using songtool::CommandLine;
using songtool::import_failed;
using songtool::OptionSpec;
using songtool::tell_warnings;

// The usage of every command, then their descriptions and this.
const char *help_closing =
    "\n"
    "info, render, vgm and play take a MIDI file too, through the import,\n"
    "unthinned: a file too large for one song file is played whole by songtool's\n"
    "own run of the player, song image after song image; its level is placed as\n"
    "import places it, unless --no-level. What a file is, its bytes say,\n"
    "not its name: a Standard MIDI File with FM instrument events is a song, one\n"
    "without is a MIDI file; only an IMF file, which has no signature, goes by\n"
    "its name. Names match in either case, as do the outputs' endings. All but\n"
    "compile and import run the tunbox found beside songtool unless --player\n"
    "names another; on a terminal the exports show the song's length, then how\n"
    "far they have got. info, render and vgm refuse a song (and render a register\n"
    "log) that lasts longer than a day, or than --longest HOURS.\n"
    "\n"
    "A song named without a folder is found as tunbox finds it: in the working\n"
    "folder, in TUNBOX_SONG_FOLDER, or among the installed songs. \"-\" reads a\n"
    "song, MIDI file or register log from standard input, and renders (a WAV file\n"
    "unless --format flac) or captures to standard output:\n"
    "    songtool render form-01.dat - --rate 48000 | sox - form-01.ogg\n";

std::string usage_text();
int print_help();

int usage_error(const std::string &message) {
    fprintf(stderr, "songtool: %s\n%s", message.c_str(), usage_text().c_str());
    return 2;
}

// Where the score format is described: the installed document, seen from
// the program's folder, or the sources' one for a program that is not
// installed.
std::string score_format_document() {
    std::string folder = pc::program_folder();
    std::string relative = TUNBOX_DOCS_FROM_PROGRAM "/score-format.md";
    while (relative.rfind("../", 0) == 0 && folder.size() > 1) {
        relative.erase(0, 3);
        folder.erase(folder.rfind('/'));
    }
    std::string installed = (folder.empty() ? "" : folder) + "/" + relative;
    return access(installed.c_str(), R_OK) == 0 ? installed : "docs/score-format.md";
}

const OptionSpec player_option = {"--player", "a program"};
const OptionSpec longest_option = {"--longest", "a number of hours"};
const OptionSpec no_level_option = {"--no-level", nullptr};

// How a MIDI file is imported for one run: its level placed unless
// --no-level.
songtool::ImportOptions import_options(const CommandLine &line) {
    songtool::ImportOptions options;
    options.level = !line.has("--no-level");
    return options;
}

// Reads a command's arguments; nullopt-like: false when the command is
// done, with `status` what it ends with (help shown, or a usage error).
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

// The value of "--longest HOURS" in seconds; false when it is not a number
// of hours above 0 and at most a million (the player's clock counts far
// beyond that, but not to infinity).
bool read_longest(const CommandLine &line, double &seconds) {
    if (!line.has("--longest")) return true;
    const std::string value = line.value("--longest");
    char *end = nullptr;
    double hours = strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != 0 || !(hours > 0 && hours <= 1e6)) return false;
    seconds = hours * 3600;
    return true;
}

// An input of a command with what it is in messages ("the score being
// compiled").
struct Input {
    std::string path;
    std::string what;
};

// An output that is one of the files it is made from would destroy that
// file: it is refused, by device and number and so through links, before
// anything is written. True (and said) when `output` is one of `inputs`;
// the standard streams ("-") are never the same file.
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

// The banks that a command reads as its inputs.
std::vector<Input> bank_inputs(const std::vector<std::string> &banks) {
    std::vector<Input> inputs;
    for (const std::string &bank : banks)
        inputs.push_back({bank, "a bank that the command reads"});
    return inputs;
}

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
    std::vector<OptionSpec> known = {player_option, longest_option, no_level_option};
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

// Plays a song, or a MIDI file through the import, with tunbox on the
// terminal: its sound, its keys (Escape stops it), its texts and its exit
// status. A break or a request to end reaches tunbox, which stops the song
// as Escape does; songtool waits for it and removes what it converted.
int play_command(std::vector<std::string> args) {
    std::vector<OptionSpec> known = {player_option, no_level_option};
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

std::string file_stem(const std::string &path) {
    std::string name = path.substr(path.rfind('/') + 1);
    return name.substr(0, name.rfind('.'));
}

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

int render_command(std::vector<std::string> args) { return export_song("render", std::move(args)); }
int vgm_command(std::vector<std::string> args) { return export_song("vgm", std::move(args)); }

struct Command {
    const char *name;
    const char *usage; // its lines of the usage, each after "songtool "
    const char *help;  // what it does, as --help gives it
    int (*run)(std::vector<std::string> args);
};

const Command commands[] = {
    {"compile", "compile SCORE OUT.dat [--bank FILE]...\n",
     "  compile  turns a text score into a song file for tunbox (the score\n"
     "           format is described in docs/score-format.md); --bank reads a\n"
     "           timbre bank before the score's own 'bank' lines\n",
     compile_command},
    {"import",
     "import IN.mid OUT.dat [--bank FILE] [--rhythm auto|on|off] [--report]\n"
     "                       [--end-early] [--no-level]\n",
     "  import   turns a MIDI file (.mid, .midi, .kar, .rmi) into a song file:\n"
     "           its notes on the chip's voices, its programs and drums from\n"
     "           our General MIDI bank (--bank reads a bank of the same form\n"
     "           over it), rhythm mode's drums when it has percussion (--rhythm\n"
     "           chooses); --report tells what became of the notes, and how the\n"
     "           player plays the song: the ticks it drops, and how far its\n"
     "           notes are from their times. A file too large for the player\n"
     "           is thinned, each step told; if it still does not fit it is\n"
     "           refused, saying where it would have to end, and --end-early\n"
     "           writes it ending there. The song's level is placed so that its\n"
     "           loudness comes to -23 LUFS where the chip's range allows (the\n"
     "           summary says by how much); --no-level keeps the file's levels\n",
     import_command},
    {"info",
     "info SONG|LOG [--player TUNBOX] [--longest HOURS] [--imf-rate HZ]\n"
     "                       [--no-level]\n",
     "  info     lists a song file's tracks, events by kind, instruments,\n"
     "           rhythm mode, bend ranges and tempo changes, how long the\n"
     "           player takes over it, and the loudness of its render\n"
     "           (EBU R 128: integrated loudness, loudness range, true peak);\n"
     "           of a register log its format, chips, writes, length, loop,\n"
     "           GD3 tag (title, game, system, author, date) and loudness\n",
     describe},
    {"render",
     "render SONG OUT.wav|OUT.flac|- [--player TUNBOX] [--loudness] [--raw]\n"
     "                       [--loudness-target LUFS] [--longest HOURS] [--rate HZ]\n"
     "                       [--format wav|flac] [--no-level]\n"
     "       songtool render LOG OUT.wav|OUT.flac|- [--loudness] [--raw]\n"
     "                       [--loudness-target LUFS]\n"
     "                       [--longest HOURS] [--rate HZ] [--format wav|flac]\n"
     "                       [--loops N] [--mono] [--imf-rate 560|700|280]\n",
     "  render   plays the song through tunbox in fast mode into a WAV or FLAC\n"
     "           file (the kind follows the file name's ending, or --format);\n"
     "           --loudness prints the loudness of what it wrote;\n"
     "           --loudness-target LUFS scales its samples to that loudness;\n"
     "           --rate HZ resamples the chip's 49,716 samples a second (44100,\n"
     "           48000...) with libsoxr at its high quality; --raw writes the\n"
     "           chip's own output, without the card's high-pass of 5 Hz. A\n"
     "           register log\n"
     "           is played by the chip model alone, its writes paced as on the\n"
     "           card's bus: a VGM file (.vgz compressed too) with a YM3812 or\n"
     "           a YM3526 at any clock, a DBRAWOPL capture (versions 0.1 and\n"
     "           2.0), an IMF file (.imf or .wlf). Two chips play left and\n"
     "           right (--mono mixes them). A log that loops plays its loop\n"
     "           once more and fades out over 5 s; --loops N plays it N more\n"
     "           times, --loops 0 to its end only. An IMF file's rate is its\n"
     "           game's: 560 Hz (the default: Commander Keen, Bio Menace,\n"
     "           Monster Bash), 700 Hz (the default for .wlf: Wolfenstein 3-D,\n"
     "           Spear of Destiny, Blake Stone, Cosmo), 280 Hz (Duke Nukem II).\n"
     "           A VGM file's GD3 tag goes into the WAV or FLAC file's tags\n",
     render_command},
    {"vgm", "vgm SONG OUT.vgm|- [--player TUNBOX] [--longest HOURS] [--no-level]\n",
     "  vgm      the same into a VGM capture of every chip register write\n", vgm_command},
    {"play", "play SONG|LOG [--player TUNBOX] [--loops N] [--imf-rate HZ] [--no-level]\n",
     "  play     plays the song with tunbox on this terminal and its sound\n"
     "           device (Escape stops it, S switches the sound off and on); a\n"
     "           register log at the chip's own clock plays through the chip\n"
     "           model alone, until its end or Ctrl-C\n",
     play_command},
    {"notes", "notes SONG [--every TICKS] [--player TUNBOX]\n",
     "  notes    plays the song through tunbox and lists the notes that each\n"
     "           track sounds at every step of TICKS (a quarter note unless\n"
     "           given), read back from the chip's registers\n",
     list_notes},
    {"timbre", "timbre BANK NAME [NOTE] [--player TUNBOX]\n",
     "  timbre   plays one note (c4 unless given) of a bank's timbre and prints\n"
     "           its partials and its envelope\n",
     describe_timbre},
};

std::string usage_text() {
    std::string text;
    for (const Command &command : commands)
        text += std::string(text.empty() ? "usage: songtool " : "       songtool ") + command.usage;
    return text + "       songtool --help | -h | --version\n";
}

std::string help_text() {
    std::string text = "\n";
    for (const Command &command : commands)
        text += command.help;
    // The score format is named where it lies: installed, or in the sources.
    const std::string sources_path = "docs/score-format.md";
    text.replace(text.find(sources_path), sources_path.size(), score_format_document());
    return text + help_closing;
}

// What a command does to its first file, as a failure tells it.
const char *doing(const std::string &command) {
    const std::pair<const char *, const char *> doings[] = {
        {"compile", "compiling"}, {"import", "importing"},
        {"info", "describing"},   {"render", "rendering"},
        {"vgm", "capturing"},     {"play", "playing"},
        {"notes", "listing"},     {"timbre", "reading a timbre of"}};
    for (const auto &[name, text] : doings)
        if (command == name) return text;
    return "reading";
}

int print_help() {
    printf("%s%s", usage_text().c_str(), help_text().c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage_error("no command given");
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") return print_help();
    if (command == "--version") {
        printf("songtool %s\n", TUNBOX_VERSION);
        return 0;
    }
    if (command.size() > 1 && command[0] == '-') return usage_error("unknown option " + command);
    try {
        for (const Command &known : commands)
            if (command == known.name) return known.run(args);
    } catch (const songtool::MidiError &e) {
        return import_failed(args.empty() ? "" : args[0], e);
    } catch (const songtool::SongTooLarge &e) {
        return import_failed(args.empty() ? "" : args[0], e);
    } catch (const songtool::WriteError &e) {
        fprintf(stderr, "songtool: %s\n", e.what());
        return 1;
    } catch (const songtool::SourceError &e) {
        // A place in a score begins the line, as a compiler gives it, so that
        // an editor finds it; a file as a whole is named as every failure.
        fprintf(stderr, "%s%s\n", e.line > 0 ? "" : "songtool: ", e.what());
        return 1;
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "songtool: %s: out of memory while %s it\n",
                args.empty() ? "" : args[0].c_str(), doing(command));
        return 1;
    } catch (const std::exception &e) {
        fprintf(stderr, "songtool: %s: %s\n", args.empty() ? "" : args[0].c_str(), e.what());
        return 1;
    }
    return usage_error("unknown command '" + command + "'");
}
