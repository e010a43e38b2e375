// SPDX-License-Identifier: MIT
// `songtool import`: turns any Standard MIDI File into a song file that the
// player plays the way the file's author meant: the notes of all 16 channels
// placed on the chip's voices, the programs and the percussion map played
// with our General MIDI bank, volume, expression, sustain and pitch bend
// followed, and every event placed within a millisecond of its time.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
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
    // The whole song, unthinned, in as many images as it needs (`images`),
    // for songtool's own run of the player, which plays them as one song.
    bool whole = false;
    size_t largest_image = 65535; // the bytes of one image of a whole song
    double gain_db = 0;           // added to every note's level, up to the loudest the chip gives
    // The song's level placed so that its loudness comes to the target
    // (import_level.h); without, the source's levels as they are.
    bool level = true;
};

// One note of the source and what became of it.
struct ImportedNote {
    double seconds = 0; // its start in the source
    double length = 0;  // in the source, the sustain pedal's hold included
    int channel = 0;
    int key = 0;
    int voice = -1;    // -1: dropped
    uint32_t tick = 0; // its note-on in the song
    bool shortened = false;
    bool merged = false;     // heard in the stroke of another note, struck at once
    bool percussion = false; // of a percussion channel
    double pitch = NAN;      // as a MIDI key, its bend at the start included; NaN on a drum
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
    // Notes that lost their voice to timbres kept on voices so that the song
    // fits, beyond those that the allocator itself drops and shortens.
    int dropped_to_fit = 0;
    int shortened_to_fit = 0;
    int moved_notes = 0; // notes played later, after a tick the player is still busy with
    int ended_early = 0; // notes ended a little early, so that their voice's next timbre
                         // is loaded in quiet ticks before the next note
    double most_ended_early_seconds = 0;
    std::vector<std::string> thinned; // what else was left out to fit
    double ends_early_seconds = 0;    // when the song had to end early to fit, where
    double gain_db = 0;               // the gain that placed its level
    double loudness = 0;              // LUFS, of its render; 0 when not measured
    bool rhythm_mode = false;
    int bend_range = 0;                   // 0: no pitch bend
    std::vector<std::string> instruments; // the timbres used, by name
    double source_seconds = 0;
    double result_seconds = 0; // the song's length on the player's clock
    uint32_t end_tick = 0;
    double tick_seconds = 0; // the length of one of the song's ticks
    double lead_in_seconds = 0;
    size_t bytes = 0;  // of all images
    size_t images = 1; // the song images it takes
    int tracks = 0;
    std::vector<ImportedNote> notes; // in the order of their start
};

struct ImportResult {
    std::vector<uint8_t> song;                // one image; empty when a whole song takes more
    std::vector<std::vector<uint8_t>> images; // a whole song's, one after the other
    ImportReport report;
};

// A song that does not fit the player even thinned; `warnings` about the
// source are told before it.
class SongTooLarge : public std::runtime_error {
  public:
    SongTooLarge(const std::string &message, std::vector<std::string> warnings_)
        : std::runtime_error(message), warnings(std::move(warnings_)) {}
    std::vector<std::string> warnings;
};

// Throws MidiError for a file with nothing to play, SourceError for a bank
// that cannot be read, and SongTooLarge when even thinned the song does not
// fit the player (saying where it would end, unless `end_early` is set and it
// fits when it ends there).
ImportResult import_midi(const std::vector<uint8_t> &midi, const ImportOptions &options);

// "N notes: N placed, ..." in one line.
std::string import_summary(const ImportReport &report);
// The whole report of `--report`.
std::string describe_import(const ImportReport &report);

} // namespace songtool
