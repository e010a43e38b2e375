// SPDX-License-Identifier: MIT
// The import converter over a folder of real MIDI files: each file converted,
// played by tunbox into a VGM capture, and its key-ons matched to the
// source's notes. Prints, per file and in all, the share of note-ons heard,
// the median and worst timing error and the notes more than 2 ms from their
// time, the ticks the player dropped, the notes ended early for the next
// one's timbre, the conversion time and the thinning steps taken to fit, and
// the files that could not be converted and why. A file too large for the
// player even thinned is converted ending early, as `--end-early` does, and
// counted among those that fit only so.
//
//   midi_import_bench FOLDER [TUNBOX]
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/analysis/render.h"
#include "tools/midi_import/converted_song.h"
#include "tools/midi_import/import_check.h"
#include "tools/midi_import/midi_import.h"
#include "tools/song_files/song_file.h"

namespace {

// The median of a few conversions, in milliseconds.
double conversion_ms(const std::vector<uint8_t> &midi, const songtool::ImportOptions &options) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        songtool::import_midi(midi, options);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: midi_import_bench FOLDER [TUNBOX]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir))
            if (songtool::is_midi_file_name(entry->d_name)) names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    const std::string scratch = std::string(P_tmpdir) + "/midi-import-bench";
    long notes = 0, heard = 0, whole_notes = 0, whole_heard = 0;
    int whole_files = 0, late_files = 0, ended_files = 0;
    songtool::ImportOptions options;
    options.end_early = true;
    uint64_t dropped = 0;
    std::vector<double> all_errors_median;
    double worst = 0;
    std::vector<std::string> failures;
    printf("%-28s %6s %6s %7s %5s %9s %8s %5s %7s %5s %8s %6s\n", "file", "KB", "notes", "heard%",
           "extra", "median ms", "worst ms", ">2ms", "dropped", "early", "convert", "thin");
    for (const std::string &name : names) {
        std::vector<uint8_t> midi;
        songtool::ImportResult result;
        try {
            midi = songtool::read_file(folder + "/" + name);
            result = songtool::import_midi(midi, options);
        } catch (const std::exception &e) {
            failures.push_back(name + ": " + e.what());
            continue;
        }
        songtool::write_file(scratch + ".dat", result.song);
        songtool::RenderRequest request;
        request.song = scratch + ".dat";
        request.output = scratch + ".vgm";
        request.kind = "vgm";
        if (argc > 2) request.player = argv[2];
        std::string failure = songtool::render_song(request);
        if (!failure.empty()) {
            failures.push_back(name + ": the player: " + failure);
            continue;
        }
        const songtool::ImportReport &r = result.report;
        songtool::TimingCheck check = songtool::check_timing(
            r, songtool::key_ons(songtool::capture_notes(songtool::read_file(request.output))));
        const uint64_t file_dropped = songtool::play_import(result).dropped_ticks;
        // A song thinned to fit leaves notes out on purpose: the share heard
        // of the files that fit as they are tells the allocation's and the
        // timing's losses apart from the thinning's.
        const bool thinned = !r.thinned.empty() || r.left_out_to_fit > 0;
        notes += r.notes_in;
        heard += check.heard;
        if (!thinned) {
            ++whole_files;
            whole_notes += r.notes_in;
            whole_heard += check.heard;
        }
        late_files += check.late_notes > 0;
        ended_files += r.ends_early_seconds > 0;
        dropped += file_dropped;
        worst = std::max(worst, check.worst_error_ms);
        all_errors_median.push_back(check.median_error_ms);
        printf("%-28s %6.1f %6d %7.2f %5d %9.3f %8.3f %5d %7llu %5d %6.2fms %6zu\n", name.c_str(),
               midi.size() / 1024.0, r.notes_in, 100.0 * check.heard / std::max(1, r.notes_in),
               check.extra, check.median_error_ms, check.worst_error_ms, check.late_notes,
               static_cast<unsigned long long>(file_dropped), r.ended_early,
               conversion_ms(midi, options), r.thinned.size());
    }
    std::sort(all_errors_median.begin(), all_errors_median.end());
    printf(
        "\n%zu files, %zu converted; %ld note-ons, %ld heard (%.2f %%); of the %d files that fit "
        "unthinned %ld note-ons, %ld heard (%.2f %%)\n",
        names.size(), names.size() - failures.size(), notes, heard,
        100.0 * heard / std::max(1L, notes), whole_files, whole_notes, whole_heard,
        100.0 * whole_heard / std::max(1L, whole_notes));
    printf("median of the files' median errors %.3f ms, worst error %.3f ms; %d files with a note "
           "more than 2 ms from its time; %llu ticks dropped\n",
           all_errors_median.empty() ? 0.0 : all_errors_median[all_errors_median.size() / 2], worst,
           late_files, static_cast<unsigned long long>(dropped));
    printf("%d files fit only ending early (songtool import refuses them without --end-early)\n",
           ended_files);
    for (const std::string &f : failures)
        printf("not converted: %s\n", f.c_str());
    return 0;
}
