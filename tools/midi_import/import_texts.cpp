// SPDX-License-Identifier: MIT
#include "tools/midi_import/import_texts.h"

#include <cmath>
#include <cstdio>

#include "tools/midi_import/import_level.h"
#include "tools/midi_import/midi_import.h"
#include "tools/song_files/counted.h"
#include "tools/song_files/length_text.h"

namespace songtool {

std::string seconds_text(double s) { return time_text(s, 3); }

std::string level_text(const ImportReport &r) {
    char text[96];
    if (r.loudness > loudness_target - 2)
        snprintf(text, sizeof text, "levelled by %+.1f dB to %.1f LUFS", r.gain_db, r.loudness);
    else
        snprintf(text, sizeof text, "levelled by %+.1f dB to %.1f LUFS, the loudest it plays",
                 r.gain_db, r.loudness);
    return text;
}

std::string import_summary(const ImportReport &r) {
    std::string text = counted(r.notes_in, "note") + ": " +
                       std::to_string(r.placed - r.left_out_to_fit) + " placed, " +
                       std::to_string(r.dropped) + " dropped, " + std::to_string(r.shortened) +
                       " shortened";
    if (r.merged)
        text += " (" + std::to_string(r.merged) + " merged into a stroke of the same sound)";
    if (r.unmapped) text += ", " + std::to_string(r.unmapped) + " without a percussion sound";
    if (r.shortened_to_fit) text += ", " + std::to_string(r.shortened_to_fit) + " shortened to fit";
    if (r.dropped_to_fit) text += ", " + std::to_string(r.dropped_to_fit) + " dropped to fit";
    if (r.left_out_to_fit) text += ", " + std::to_string(r.left_out_to_fit) + " left out to fit";
    if (r.ends_early_seconds > 0)
        text += ", ends at " + seconds_text(r.ends_early_seconds) + " to fit";
    text += "; " + std::string(r.rhythm_mode ? "rhythm mode" : "melodic mode") + ", " +
            counted(r.instruments.size(), "instrument") + ", " + seconds_text(r.source_seconds) +
            " played in " + seconds_text(r.result_seconds) + ", " + counted(r.bytes, "byte");
    if (r.images > 1) text += " in " + counted(r.images, "song image");
    if (r.loudness != 0) text += "; " + level_text(r);
    return text;
}

std::string describe_import(const ImportReport &r) {
    std::string text;
    for (const std::string &w : r.warnings)
        text += "warning: " + w + "\n";
    text += "notes in:       " + std::to_string(r.notes_in) + "\n";
    text += "placed:         " + std::to_string(r.placed - r.left_out_to_fit) + "\n";
    text += "dropped:        " + std::to_string(r.dropped) + " (no voice free when they began)\n";
    text += "shortened:      " + std::to_string(r.shortened) + " (a later note took their voice)\n";
    if (r.ended_early) {
        char line[160];
        snprintf(line, sizeof line,
                 "ended early:    %d (by %.1f ms at most, so that the next note of their voice "
                 "finds its timbre loaded)\n",
                 r.ended_early, r.most_ended_early_seconds * 1000);
        text += line;
    }
    if (r.moved_notes)
        text += "moved:          " + std::to_string(r.moved_notes) +
                " (played later, after a tick the player is still busy with)\n";
    if (r.merged)
        text += "merged:         " + std::to_string(r.merged) +
                " (struck at once with a note of the same sound)\n";
    if (r.unmapped)
        text += "no sound:       " + std::to_string(r.unmapped) +
                " (percussion keys our bank does not play)\n";
    if (r.shortened_to_fit || r.dropped_to_fit)
        text += "to fit:         " + std::to_string(r.shortened_to_fit) + " shortened, " +
                std::to_string(r.dropped_to_fit) +
                " dropped (a sounding note of the same timbre gave its voice)\n";
    if (r.left_out_to_fit)
        text += "left out:       " + std::to_string(r.left_out_to_fit) +
                " of the quietest notes, to fit\n";
    for (const std::string &t : r.thinned)
        text += "thinned to fit: " + t + "\n";
    text += "mode:           " +
            std::string(r.rhythm_mode ? "rhythm (6 melodic voices and 5 drums)"
                                      : "melodic (9 voices)") +
            "\n";
    text += "bend range:     " +
            (r.bend_range ? counted(r.bend_range, "semitone") : std::string("no bends")) + "\n";
    int in[16] = {}, placed[16] = {}, shortened[16] = {};
    for (const ImportedNote &n : r.notes) {
        ++in[n.channel];
        if (n.voice >= 0) ++placed[n.channel];
        if (n.shortened) ++shortened[n.channel];
    }
    text += "by channel:     notes placed shortened\n";
    for (int ch = 0; ch < 16; ++ch)
        if (in[ch]) {
            char line[80];
            snprintf(line, sizeof line, "  %2d %17d %6d %9d\n", ch + 1, in[ch], placed[ch],
                     shortened[ch]);
            text += line;
        }
    text += "instruments:   ";
    for (const std::string &name : r.instruments)
        text += " " + name;
    text += "\n";
    if (r.loudness != 0) text += "level:          " + level_text(r) + "\n";
    text += "source:         " + seconds_text(r.source_seconds) + "\n";
    text += "result:         " + seconds_text(r.result_seconds) + " (" + counted(r.bytes, "byte") +
            ", " + counted(r.tracks, "track") + ")\n";
    return text;
}

} // namespace songtool
