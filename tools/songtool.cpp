// SPDX-License-Identifier: MIT
// songtool: compiles scores and imports MIDI files into song files,
// describes song files, and exports songs as sound files or register
// captures through the player; renders and plays register logs by the chip
// model alone. Here are its command table, its usage and help, and the
// failures that end any command.
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/program_folder.h"
#include "tools/command_support.h"
#include "tools/conversion_commands.h"
#include "tools/description_commands.h"
#include "tools/export_commands.h"
#include "tools/import_messages.h"
#include "tools/midi_import/midi_file.h"
#include "tools/midi_import/midi_import.h"
#include "tools/song_files/song_file.h"

namespace songtool::commands {

namespace {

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

} // namespace

int usage_error(const std::string &message) {
    fprintf(stderr, "songtool: %s\n%s", message.c_str(), usage_text().c_str());
    return 2;
}

int print_help() {
    printf("%s%s", usage_text().c_str(), help_text().c_str());
    return 0;
}

} // namespace songtool::commands

int main(int argc, char **argv) {
    using namespace songtool::commands;
    using songtool::import_failed;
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
