// SPDX-License-Identifier: MIT
// songtool: compiles scores and imports MIDI files into song files,
// describes song files, and exports songs as sound files or register
// captures through the player; renders and plays register logs by the chip
// model alone.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/features/file_kind.h"
#include "platform/host/child_program.h"
#include "platform/host/new_file_check.h"
#include "tools/analysis/capture_notes.h"
#include "tools/analysis/log_info.h"
#include "tools/analysis/loudness.h"
#include "tools/analysis/render.h"
#include "tools/analysis/song_info.h"
#include "tools/analysis/timbre_sound.h"
#include "tools/midi_import/converted_song.h"
#include "tools/midi_import/import_check.h"
#include "tools/midi_import/midi_file.h"
#include "tools/midi_import/midi_import.h"
#include "tools/register_logs/log_options.h"
#include "tools/register_logs/log_render.h"
#include "tools/score/score.h"

namespace {

// The usage of every command, then their descriptions and this.
const char *help_closing =
    "\n"
    "render, vgm and play take a MIDI file too, through the import; a file too\n"
    "large for the player then ends where it fits. What a file is, its bytes say,\n"
    "not its name: a Standard MIDI File with FM instrument events is a song, one\n"
    "without is a MIDI file; only an IMF file, which has no signature, goes by\n"
    "its name. Names match in either case, as do the outputs' endings. All but\n"
    "compile and import run the tunbox found beside songtool unless --player\n"
    "names another; on a terminal the exports show the song's length, then how\n"
    "far they have got. info, render and vgm refuse a song (and render a VGM\n"
    "file) that lasts longer than a day, or than --longest HOURS.\n";

std::string usage_text();

int usage_error(const std::string &message) {
    fprintf(stderr, "songtool: %s\n%s", message.c_str(), usage_text().c_str());
    return 2;
}

// Takes a flag out of the arguments; true when it was there.
bool take_flag(std::vector<std::string> &args, const std::string &flag) {
    auto at = std::find(args.begin(), args.end(), flag);
    if (at == args.end()) return false;
    args.erase(at);
    return true;
}

// Takes "--player TUNBOX" out of the arguments; false when it lacks its value.
bool take_player(std::vector<std::string> &args, std::string &player) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--player") continue;
        if (i + 1 >= args.size()) return false;
        player = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        --i;
    }
    return true;
}

// Takes "--longest HOURS" out of the arguments; false when its value is not
// a number of hours above 0 and at most a million (the player's clock counts
// far beyond that, but not to infinity).
bool take_longest(std::vector<std::string> &args, double &seconds) {
    auto at = std::find(args.begin(), args.end(), "--longest");
    if (at == args.end()) return true;
    if (at + 1 == args.end()) return false;
    char *end = nullptr;
    double hours = strtod(at[1].c_str(), &end);
    if (end == at[1].c_str() || *end != 0 || !(hours > 0 && hours <= 1e6)) return false;
    seconds = hours * 3600;
    args.erase(at, at + 2);
    return true;
}

// A register log has no tracks or notes of a song: a command that needs
// them says so, and that render plays it. True when it refused.
bool refuse_register_log(const std::string &command, const std::string &path) {
    const pc::FileKind kind = pc::file_kind_of(path);
    if (!pc::is_register_log(kind) || command == "render") return false;
    fprintf(stderr, "songtool: %s: is %s, which %s does not take; songtool render plays it\n",
            path.c_str(), pc::file_kind_text(kind), command.c_str());
    return true;
}

int describe(std::vector<std::string> args) {
    std::string player;
    if (!take_player(args, player)) return usage_error("--player needs a program");
    double longest = songtool::default_longest_seconds;
    if (!take_longest(args, longest)) return usage_error("--longest needs a number of hours");
    songtool::LogRenderRequest log_request;
    bool log_options = false;
    std::string wrong = songtool::take_log_options(args, log_request, log_options);
    if (!wrong.empty()) return usage_error(wrong);
    if (args.size() != 1) return usage_error("info takes one song file");
    if (pc::is_register_log(pc::file_kind_of(args[0]))) {
        fputs(songtool::describe_log_file(args[0], log_request.imf_rate, longest).c_str(), stdout);
        return 0;
    }
    songtool::SongInfo info = songtool::analyse_song(songtool::read_file(args[0]));
    fputs(songtool::describe_song(info, args[0]).c_str(), stdout);
    songtool::Loudness loudness = songtool::measure_song(args[0], player, longest);
    printf("%s\n", songtool::describe_loudness(loudness).c_str());
    return 0;
}

int list_notes(std::vector<std::string> args) {
    std::string player;
    if (!take_player(args, player)) return usage_error("--player needs a program");
    uint32_t every = 0;
    auto at = std::find(args.begin(), args.end(), "--every");
    if (at != args.end()) {
        char *end = nullptr;
        const unsigned long long ticks =
            at + 1 == args.end() ? 0 : strtoull((at + 1)->c_str(), &end, 10);
        if (ticks == 0 || *end != 0 || (at + 1)->front() == '-' || ticks > UINT32_MAX)
            return usage_error("--every needs a number of ticks");
        every = static_cast<uint32_t>(ticks);
        args.erase(at, at + 2);
    }
    if (args.size() != 1) return usage_error("notes takes one song file");
    if (refuse_register_log("notes", args[0])) return 1;
    songtool::SongInfo info = songtool::analyse_song(songtool::read_file(args[0]));
    songtool::CaptureNotes notes =
        songtool::capture_notes(songtool::render_to_memory(args[0], "vgm", player));
    fputs(songtool::describe_capture(notes, info, every).c_str(), stdout);
    return 0;
}

int describe_timbre(std::vector<std::string> args) {
    std::string player;
    if (!take_player(args, player)) return usage_error("--player needs a program");
    if (args.size() != 2 && args.size() != 3)
        return usage_error("timbre takes a bank, a timbre's name and a note");
    std::string note = args.size() == 3 ? args[2] : "c4";
    songtool::TimbreSound sound = songtool::measure_timbre(args[0], args[1], note, player);
    fputs(songtool::describe_timbre(args[1], sound).c_str(), stdout);
    return 0;
}

void print_loudness(const std::string &sound_file) {
    printf("%s\n",
           songtool::describe_loudness(songtool::measure_file_loudness(sound_file)).c_str());
}

// Renders a register log by the chip model alone: no player runs.
int render_log(songtool::LogRenderRequest request, bool loudness) {
    request.progress = isatty(2);
    std::string failure = songtool::render_register_log(request);
    if (!failure.empty()) {
        fprintf(stderr, "songtool: %s: %s\n", request.log_path.c_str(), failure.c_str());
        return 1;
    }
    if (loudness) print_loudness(request.output);
    return 0;
}

int export_song(const std::string &command, std::vector<std::string> args) {
    songtool::RenderRequest request;
    if (!take_player(args, request.player)) return usage_error("--player needs a program");
    if (!take_longest(args, request.longest_seconds))
        return usage_error("--longest needs a number of hours");
    bool loudness = command == "render" && take_flag(args, "--loudness");
    songtool::LogRenderRequest log_request;
    bool log_options = false;
    std::string wrong = songtool::take_log_options(args, log_request, log_options);
    if (!wrong.empty()) return usage_error(wrong);
    if (args.size() != 2) return usage_error(command + " takes a song file and an output file");
    request.song = args[0];
    request.output = args[1];
    // The output's kind follows its name, in either case.
    if (command == "vgm") {
        if (!pc::name_ends_with(request.output, ".vgm"))
            return usage_error("vgm writes a .vgm file, not " + request.output);
        request.kind = "vgm";
    } else if (pc::name_ends_with(request.output, ".wav")) {
        request.kind = "wav";
    } else if (pc::name_ends_with(request.output, ".flac")) {
        request.kind = "flac";
    } else {
        return usage_error("render writes a .wav or a .flac file, not " + request.output);
    }
    const pc::FileKind kind = pc::file_kind_of(args[0]);
    if (log_options && !pc::is_register_log(kind))
        return usage_error("--loops, --mono and --imf-rate are for register logs; " + args[0] +
                           " is " + pc::file_kind_text(kind));
    if (refuse_register_log(command, args[0])) return 1;
    std::string unmakeable = pc::why_file_cannot_be_made(request.output);
    if (!unmakeable.empty()) {
        fprintf(stderr, "songtool: cannot create %s: %s\n", request.output.c_str(),
                unmakeable.c_str());
        return 1;
    }
    if (pc::is_register_log(kind)) {
        log_request.log_path = args[0];
        log_request.output = request.output;
        log_request.flac = request.kind == "flac";
        log_request.longest_seconds = request.longest_seconds;
        return render_log(log_request, loudness);
    }
    // A MIDI file is imported first, for this export only.
    std::unique_ptr<songtool::ConvertedSong> converted;
    if (kind == pc::FileKind::midi) {
        converted = std::make_unique<songtool::ConvertedSong>(args[0]);
        request.song = converted->path();
        request.name = args[0];
        fprintf(stderr, "%s: %s\n", args[0].c_str(),
                songtool::import_summary(converted->report()).c_str());
    }
    request.progress = isatty(2);
    std::string failure = songtool::render_song(request);
    if (!failure.empty()) {
        fprintf(stderr, "songtool: %s: %s\n", args[0].c_str(), failure.c_str());
        if (int request_to_end = songtool::render_end_request()) {
            // Ended as asked, once what was converted is gone.
            converted.reset();
            signal(request_to_end, SIG_DFL);
            raise(request_to_end);
        }
        return 1;
    }
    if (loudness) print_loudness(request.output);
    return 0;
}

// Plays a song, or a MIDI file through the import, with tunbox on the
// terminal: its sound, its keys (Escape stops it), its texts and its exit
// status. A break or a request to end reaches tunbox, which stops the song
// as Escape does; songtool waits for it and removes what it converted.
int play_command(std::vector<std::string> args) {
    std::string player;
    if (!take_player(args, player)) return usage_error("--player needs a program");
    songtool::LogRenderRequest log_request;
    bool log_options = false;
    std::string wrong = songtool::take_log_options(args, log_request, log_options);
    if (!wrong.empty()) return usage_error(wrong);
    if (args.size() != 1) return usage_error("play takes one song or MIDI file");
    if (player.empty()) player = songtool::default_player();
    std::unique_ptr<songtool::ConvertedSong> converted;
    std::string song = args[0];
    const pc::FileKind kind = pc::file_kind_of(song);
    // A register log plays through the chip model alone.
    if (pc::is_register_log(kind)) {
        log_request.log_path = song;
        std::string failure = songtool::play_register_log(log_request);
        if (failure.empty()) return 0;
        fprintf(stderr, "songtool: %s: %s\n", song.c_str(), failure.c_str());
        return 1;
    }
    if (kind == pc::FileKind::midi) {
        converted = std::make_unique<songtool::ConvertedSong>(song);
        song = converted->path();
        fprintf(stderr, "%s: %s\n", args[0].c_str(),
                songtool::import_summary(converted->report()).c_str());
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
    songtool::ImportOptions options;
    bool report = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--bank") {
            if (i + 1 >= args.size()) return usage_error("--bank needs a file");
            options.banks.push_back(args[++i]);
        } else if (args[i] == "--rhythm") {
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            if (value == "auto")
                options.rhythm = songtool::ImportOptions::Rhythm::automatic;
            else if (value == "on")
                options.rhythm = songtool::ImportOptions::Rhythm::on;
            else if (value == "off")
                options.rhythm = songtool::ImportOptions::Rhythm::off;
            else
                return usage_error("--rhythm takes auto, on or off");
        } else if (args[i] == "--report") {
            report = true;
        } else if (args[i] == "--end-early") {
            options.end_early = true;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return usage_error("import takes a MIDI file and an output file");
    if (refuse_register_log("import", files[0])) return 1;
    options.title = file_stem(files[0]);
    try {
        songtool::ImportResult result =
            songtool::import_midi(songtool::read_file(files[0]), options);
        songtool::write_file(files[1], result.song);
        if (report) {
            fputs(songtool::describe_import(result.report).c_str(), stdout);
            fputs(songtool::describe_playback(songtool::play_import(result)).c_str(), stdout);
        } else
            for (const std::string &w : result.report.warnings)
                fprintf(stderr, "songtool: %s: warning: %s\n", files[0].c_str(), w.c_str());
        printf("%s: %s\n", files[1].c_str(), songtool::import_summary(result.report).c_str());
    } catch (const songtool::MidiError &e) {
        fprintf(stderr, "songtool: %s: %s\n", files[0].c_str(), e.what());
        return 1;
    }
    return 0;
}

int compile_command(std::vector<std::string> args) {
    std::vector<std::string> banks;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--bank") {
            if (i + 1 >= args.size()) return usage_error("--bank needs a file");
            banks.push_back(args[++i]);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return usage_error("compile takes a score and an output file");
    std::vector<uint8_t> song = songtool::compile_score_file(files[0], banks);
    songtool::write_file(files[1], song);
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
     "                       [--end-early]\n",
     "  import   turns a MIDI file (.mid, .midi, .kar, .rmi) into a song file:\n"
     "           its notes on the chip's voices, its programs and drums from\n"
     "           our General MIDI bank (--bank reads a bank of the same form\n"
     "           over it), rhythm mode's drums when it has percussion (--rhythm\n"
     "           chooses); --report tells what became of the notes, and how the\n"
     "           player plays the song: the ticks it drops, and how far its\n"
     "           notes are from their times. A file too large for the player\n"
     "           is thinned, each step told; if it still does not fit it is\n"
     "           refused, saying where it would have to end, and --end-early\n"
     "           writes it ending there\n",
     import_command},
    {"info", "info SONG|LOG [--player TUNBOX] [--longest HOURS] [--imf-rate R]\n",
     "  info     lists a song file's tracks, events by kind, instruments,\n"
     "           rhythm mode, bend ranges and tempo changes, how long the\n"
     "           player takes over it, and the loudness of its render\n"
     "           (EBU R 128: integrated loudness, loudness range, true peak);\n"
     "           of a register log its format, chips, writes, length, loop,\n"
     "           GD3 tag (title, game, system, author, date) and loudness\n",
     describe},
    {"render",
     "render SONG OUT.wav|OUT.flac [--player TUNBOX] [--loudness]\n"
     "                       [--longest HOURS]\n"
     "       songtool render LOG OUT.wav|OUT.flac [--loudness] [--longest HOURS]\n"
     "                       [--loops N] [--mono] [--imf-rate 560|700|280]\n",
     "  render   plays the song through tunbox in fast mode into a WAV or FLAC\n"
     "           file (the kind follows the file name's ending); --loudness\n"
     "           prints the loudness of what it wrote. A register log is played\n"
     "           by the chip model alone, its writes paced as on the card's bus:\n"
     "           a VGM file (.vgz compressed too) with a YM3812 or a YM3526 at\n"
     "           any clock, a DBRAWOPL capture (versions 0.1 and 2.0), an IMF\n"
     "           file (.imf or .wlf). Two chips play left and right (--mono\n"
     "           mixes them). A log that loops plays its loop once more and\n"
     "           fades out over 5 s; --loops N plays it N more times, --loops 0\n"
     "           to its end only. An IMF file's rate is its game's: 560 Hz (the\n"
     "           default: Commander Keen, Bio Menace, Monster Bash), 700 Hz\n"
     "           (the default for .wlf: Wolfenstein 3-D, Spear of Destiny,\n"
     "           Blake Stone, Cosmo), 280 Hz (Duke Nukem II). A VGM file's GD3\n"
     "           tag goes into the WAV or FLAC file's tags\n",
     render_command},
    {"vgm", "vgm SONG OUT.vgm [--player TUNBOX] [--longest HOURS]\n",
     "  vgm      the same into a VGM capture of every chip register write\n", vgm_command},
    {"play", "play SONG|LOG [--player TUNBOX] [--loops N] [--imf-rate R]\n",
     "  play     plays the song with tunbox on this terminal and its sound\n"
     "           device (Escape stops it, S switches the sound off and on); a\n"
     "           register log at the chip's own clock plays through the chip\n"
     "           model alone until its end or Ctrl-C\n",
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
    return text + "       songtool --help\n";
}

std::string help_text() {
    std::string text = "\n";
    for (const Command &command : commands)
        text += command.help;
    return text + help_closing;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage_error("no command given");
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        printf("%s%s", usage_text().c_str(), help_text().c_str());
        return 0;
    }
    try {
        for (const Command &known : commands)
            if (command == known.name) return known.run(args);
    } catch (const songtool::WriteError &e) {
        fprintf(stderr, "songtool: %s\n", e.what());
        return 1;
    } catch (const songtool::SourceError &e) {
        // A place in a score begins the line, as a compiler gives it, so that
        // an editor finds it; a file as a whole is named as every failure.
        fprintf(stderr, "%s%s\n", e.line > 0 ? "" : "songtool: ", e.what());
        return 1;
    } catch (const std::exception &e) {
        fprintf(stderr, "songtool: %s: %s\n", args.empty() ? "" : args[0].c_str(), e.what());
        return 1;
    }
    return usage_error("unknown command '" + command + "'");
}
