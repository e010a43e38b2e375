// songtool: compiles scores into song files, describes song files, and
// exports songs as sound files or register captures through the player.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render.h"
#include "score.h"
#include "song_info.h"

namespace {

const char *usage_text =
    "usage: songtool compile SCORE OUT.dat [--bank FILE]...\n"
    "       songtool info SONG\n"
    "       songtool render SONG OUT.wav|OUT.flac [--player TUNBOX]\n"
    "       songtool vgm SONG OUT.vgm [--player TUNBOX]\n"
    "       songtool --help\n";

const char *help_text =
    "\n"
    "  compile  turns a text score into a song file for tunbox (the score\n"
    "           format is described in docs/score-format.md); --bank reads a\n"
    "           timbre bank before the score's own 'bank' lines\n"
    "  info     lists a song file's tracks, events by kind, instruments,\n"
    "           rhythm mode, bend ranges and tempo changes, and how long the\n"
    "           player takes over it\n"
    "  render   plays the song through tunbox in fast mode into a WAV or FLAC\n"
    "           file (the kind follows the file name's ending)\n"
    "  vgm      the same into a VGM capture of every chip register write\n"
    "\n"
    "render and vgm run the tunbox found beside songtool unless --player names\n"
    "another; on a terminal they show how far the export has got.\n";

int usage_error(const std::string &message) {
    fprintf(stderr, "songtool: %s\n%s", message.c_str(), usage_text);
    return 2;
}

bool ends_with(const std::string &text, const std::string &ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

int export_song(const std::string &command, std::vector<std::string> args) {
    songtool::RenderRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--player") {
            if (i + 1 >= args.size()) return usage_error("--player needs a program");
            request.player = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            --i;
        }
    }
    if (args.size() != 2) return usage_error(command + " takes a song file and an output file");
    request.song = args[0];
    request.output = args[1];
    if (command == "vgm") {
        request.kind = "vgm";
    } else if (ends_with(request.output, ".wav")) {
        request.kind = "wav";
    } else if (ends_with(request.output, ".flac")) {
        request.kind = "flac";
    } else {
        return usage_error("render writes a .wav or a .flac file, not " + request.output);
    }
    request.progress = isatty(2);
    std::string failure = songtool::render_song(request);
    if (!failure.empty()) {
        fprintf(stderr, "songtool: %s: %s\n", request.song.c_str(), failure.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage_error("no command given");
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        printf("%s%s", usage_text, help_text);
        return 0;
    }
    try {
        if (command == "compile") {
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
        if (command == "info") {
            if (args.size() != 1) return usage_error("info takes one song file");
            songtool::SongInfo info = songtool::analyse_song(songtool::read_file(args[0]));
            fputs(songtool::describe_song(info, args[0]).c_str(), stdout);
            return 0;
        }
        if (command == "render" || command == "vgm") return export_song(command, args);
    } catch (const songtool::SourceError &e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception &e) {
        fprintf(stderr, "songtool: %s: %s\n", args.empty() ? "" : args[0].c_str(), e.what());
        return 1;
    }
    return usage_error("unknown command '" + command + "'");
}
