// SPDX-License-Identifier: MIT
// The import converter over a folder of real MIDI files, as songtool play,
// render and vgm take them: each file imported whole with its level placed,
// captured (by tunbox when it fits one song image, else by songtool's own
// run of the player over its images) and its key-ons matched to the source's
// notes by voice, time and pitch. Prints, per file and in all, the share of
// note-ons heard, the median and worst timing error and the notes more than
// 2 ms from their time, the ticks the player dropped, the notes ended early
// for the next one's timbre, the song images, the loudness, the conversion
// time, and the files that could not be converted and why; then the figures
// of all files (a file not converted counts as none of its notes heard),
// drums and melodic notes apart, the timing's percentiles over every note
// heard, and the spread of the imports' loudness.
//
//   midi_import_bench FOLDER [TUNBOX]
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/analysis/render.h"
#include "tools/analysis/whole_song.h"
#include "tools/midi_import/converted_song.h"
#include "tools/midi_import/import_check.h"
#include "tools/midi_import/import_level.h"
#include "tools/midi_import/midi_file.h"
#include "tools/midi_import/midi_import.h"
#include "tools/midi_import/midi_performance.h"
#include "tools/midi_import/midi_timing.h"
#include "tools/song_files/song_file.h"
#include "tools/song_files/temporary_output.h"

namespace {

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The note-ons of a file that could not be converted, as far as it can be
// read: none heard.
long notes_of(const std::vector<uint8_t> &midi) {
    try {
        return static_cast<long>(
            songtool::perform(songtool::time_midi(songtool::read_midi(midi))).notes.size());
    } catch (const std::exception &) {
        return 0;
    }
}

// The capture of the whole song; an empty text, or what went wrong.
std::string capture(const songtool::ImportResult &result, const std::string &player,
                    const songtool::TemporaryOutput &song, const std::string &vgm) {
    if (result.images.size() > 1)
        return songtool::export_images(result.images, "vgm", vgm,
                                       songtool::default_longest_seconds);
    songtool::write_file(song.path, result.song);
    songtool::RenderRequest request;
    request.song = song.path;
    request.output = vgm;
    request.kind = "vgm";
    request.player = player;
    return songtool::render_song(request);
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

struct Totals {
    long notes = 0, heard = 0, drums = 0, drums_heard = 0;
    long fitting_notes = 0, fitting_heard = 0; // of the files that fit one image
    int fitting_files = 0, late_files = 0, levelled_files = 0, loud_enough_files = 0;
    long clicks = 0, meant = 0; // notes of 50 ms or more sounding under 20 ms, of all such
    uint64_t dropped = 0;
    std::vector<double> errors_ms, loudness;
    std::vector<std::string> failures;
};

void print_totals(const Totals &t, size_t files) {
    printf("\n%zu files, %zu converted (a file not converted counts as none of its notes heard)\n",
           files, files - t.failures.size());
    printf("all files: %ld note-ons, %ld heard (%.2f %%); drums %ld, heard %.2f %%; melodic %ld, "
           "heard %.2f %%\n",
           t.notes, t.heard, 100.0 * t.heard / std::max(1L, t.notes), t.drums,
           100.0 * t.drums_heard / std::max(1L, t.drums), t.notes - t.drums,
           100.0 * (t.heard - t.drums_heard) / std::max(1L, t.notes - t.drums));
    printf("the %d files that fit one song image: %ld note-ons, %ld heard (%.2f %%)\n",
           t.fitting_files, t.fitting_notes, t.fitting_heard,
           100.0 * t.fitting_heard / std::max(1L, t.fitting_notes));
    printf("timing over %zu notes heard: p50 %.3f ms, p95 %.3f ms, p99 %.3f ms, worst %.3f ms; "
           "%d files with a note more than 2 ms from its time; %llu ticks dropped\n",
           t.errors_ms.size(), percentile(t.errors_ms, 0.5), percentile(t.errors_ms, 0.95),
           percentile(t.errors_ms, 0.99), percentile(t.errors_ms, 1.0), t.late_files,
           static_cast<unsigned long long>(t.dropped));
    printf("clicks: %ld of the %ld melodic notes of 50 ms or more sound under 20 ms\n", t.clicks,
           t.meant);
    if (!t.loudness.empty())
        printf("loudness of the imports: %.1f to %.1f LUFS, median %.1f; %d of %d within -23 +- 2 "
               "(%d held back by the chip's range)\n",
               percentile(t.loudness, 0), percentile(t.loudness, 1.0), percentile(t.loudness, 0.5),
               t.loud_enough_files, t.levelled_files, t.levelled_files - t.loud_enough_files);
    for (const std::string &f : t.failures)
        printf("not converted: %s\n", f.c_str());
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: midi_import_bench FOLDER [TUNBOX]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string player = argc > 2 ? argv[2] : "";
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir))
            if (songtool::is_midi_file_name(entry->d_name)) names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    // Scratch files in a folder of this run's own, so that runs side by side
    // do not meet.
    const songtool::TemporaryOutput song(".dat"), vgm(".vgm");
    songtool::ImportOptions options;
    options.whole = true;
    Totals t;
    printf("%-28s %6s %6s %7s %5s %9s %8s %5s %7s %5s %6s %6s %8s\n", "file", "KB", "notes",
           "heard%", "extra", "median ms", "worst ms", ">2ms", "dropped", "early", "images", "LUFS",
           "convert");
    for (const std::string &name : names) {
        std::vector<uint8_t> midi;
        songtool::ImportResult result;
        const auto start = std::chrono::steady_clock::now();
        try {
            midi = songtool::read_file(folder + "/" + name);
            result = songtool::import_levelled(midi, options);
        } catch (const std::exception &e) {
            t.notes += notes_of(midi);
            t.failures.push_back(name + ": " + e.what());
            continue;
        }
        const double convert_ms = milliseconds_since(start);
        const songtool::ImportReport &r = result.report;
        std::string failure = capture(result, player, song, vgm.path);
        if (!failure.empty()) {
            t.notes += r.notes_in;
            t.failures.push_back(name + ": the player: " + failure);
            continue;
        }
        const songtool::TimingCheck check = songtool::check_timing(
            r, songtool::key_ons(songtool::capture_notes(songtool::read_file(vgm.path))));
        const uint64_t file_dropped = songtool::play_import(result).dropped_ticks;
        int drums = 0;
        for (const songtool::ImportedNote &n : r.notes) {
            drums += n.percussion;
            t.meant += !n.percussion && n.length >= 0.05;
        }
        t.clicks += check.clicks;
        t.notes += r.notes_in;
        t.heard += check.heard;
        t.drums += drums;
        t.drums_heard += check.heard_percussion;
        if (result.images.size() == 1) {
            ++t.fitting_files;
            t.fitting_notes += r.notes_in;
            t.fitting_heard += check.heard;
        }
        t.late_files += check.late_notes > 0;
        t.dropped += file_dropped;
        t.errors_ms.insert(t.errors_ms.end(), check.errors_ms.begin(), check.errors_ms.end());
        if (r.loudness != 0) {
            t.loudness.push_back(r.loudness);
            ++t.levelled_files;
            t.loud_enough_files += std::fabs(r.loudness - songtool::loudness_target) <= 2;
        }
        printf("%-28s %6.1f %6d %7.2f %5d %9.3f %8.3f %5d %7llu %5d %6zu %6.1f %6.0fms\n",
               name.c_str(), midi.size() / 1024.0, r.notes_in,
               100.0 * check.heard / std::max(1, r.notes_in), check.extra, check.median_error_ms,
               check.worst_error_ms, check.late_notes,
               static_cast<unsigned long long>(file_dropped), r.ended_early, result.images.size(),
               r.loudness, convert_ms);
    }
    print_totals(t, names.size());
    return 0;
}
