// SPDX-License-Identifier: MIT
// `songtool import`: turns any Standard MIDI File into a song file that the
// player plays the way the file's author meant: the notes of all 16 channels
// placed on the chip's voices, the programs and the percussion map played
// with our General MIDI bank, volume, expression, sustain and pitch bend
// followed, and every event placed within a millisecond of its time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songtool {

struct ImportOptions {
    std::vector<std::string> banks; // bank files read over our General MIDI bank
    enum class Rhythm { automatic, on, off } rhythm = Rhythm::automatic;
    std::string title; // the song's name when the file gives none
    // A song too large for the player even thinned ends early, where it
    // fits; without this it is refused and nothing is written.
    bool end_early = false;
};

// One note of the source and what became of it.
struct ImportedNote {
    double seconds = 0; // its start in the source
    int channel = 0;
    int key = 0;
    int voice = -1;    // -1: dropped
    uint32_t tick = 0; // its note-on in the song
    bool shortened = false;
    bool merged = false; // heard in the stroke of another note, struck at once
};

struct ImportReport {
    std::vector<std::string> warnings; // about the source file
    int notes_in = 0;
    int placed = 0;
    int dropped = 0;         // no voice was free for them
    int shortened = 0;       // a later note took their voice
    int merged = 0;          // heard in the stroke of a note of the same sound, struck at once
    int unmapped = 0;        // percussion keys that the bank gives no sound
    int left_out_to_fit = 0; // notes thinned so that the song fits
    int moved_notes = 0;     // notes played later, after a tick the player is still busy with
    int ended_early = 0;     // notes ended a little early, so that their voice's next timbre
                             // is loaded in quiet ticks before the next note
    double most_ended_early_seconds = 0;
    std::vector<std::string> thinned; // what else was left out to fit
    double ends_early_seconds = 0;    // when the song had to end early to fit, where
    bool rhythm_mode = false;
    int bend_range = 0;                   // 0: no pitch bend
    std::vector<std::string> instruments; // the timbres used, by name
    double source_seconds = 0;
    double result_seconds = 0; // the song's length on the player's clock
    uint32_t end_tick = 0;
    double tick_seconds = 0; // the length of one of the song's ticks
    double lead_in_seconds = 0;
    size_t bytes = 0;
    int tracks = 0;
    std::vector<ImportedNote> notes; // in the order of their start
};

struct ImportResult {
    std::vector<uint8_t> song;
    ImportReport report;
};

// Throws MidiError for a file with nothing to play, SourceError for a bank
// that cannot be read, and std::runtime_error when even thinned the song does
// not fit the player (saying where it would end, unless `end_early` is set and
// it fits when it ends there).
ImportResult import_midi(const std::vector<uint8_t> &midi, const ImportOptions &options);

// "N notes: N placed, ..." in one line.
std::string import_summary(const ImportReport &report);
// The whole report of `--report`.
std::string describe_import(const ImportReport &report);

} // namespace songtool
