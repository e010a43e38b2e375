// SPDX-License-Identifier: MIT
// The General MIDI bank that `songtool import` plays MIDI files with: FM
// timbres, the timbre of each of the 128 programs, and the percussion map,
// which gives each key of a percussion channel a drum of rhythm mode or a
// timbre at a fixed pitch on a melodic voice. The file format (one statement
// a line, '#' comments) extends a timbre bank by three statements:
//
//   program 0-5 8 piano         programs (from 0) that sound with a timbre
//   rhythm bd=kick sd=snare ... the timbres the five drums of rhythm mode load
//   drum 38 rhythm=sd melodic=snare:50 ring=200 level=-2
//                                a key of the percussion map: the sounds it
//                                takes in rhythm mode, tried in order (its
//                                melodic one when it names none), the one it
//                                takes in melodic mode, how long it rings in
//                                milliseconds, and a level in dB added to its
//                                loudness
//
// A sound is a drum of rhythm mode, bd, sd, tt, cy or hh (the bass drum may
// name a pitch, bd:36), or a timbre at a pitch, timbre:note.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/score/timbre_bank.h"

namespace songtool {

struct DrumSound {
    int drum = -1;      // a drum voice of rhythm mode (6-10), or -1 for a melodic timbre
    std::string timbre; // the melodic timbre
    int note = -1;      // the pitch it is played at; -1: the drum's own
};

struct PercussionKey {
    bool defined = false;
    std::vector<DrumSound> rhythm; // in rhythm mode, tried in this order
    DrumSound melodic;             // in melodic mode, and in rhythm mode when `rhythm` is empty
    double ring_seconds = 0.2;
    double level_db = 0;
};

struct GeneralMidiBank {
    TimbreBank timbres;
    std::array<std::string, 128> programs;
    std::array<std::string, drum_count> rhythm_timbres; // bass drum, snare, tom-tom, cymbal, hi-hat
    std::array<PercussionKey, 128> percussion;
};

// Reads the statements of a bank file into `bank`, over what it holds.
// Throws SourceError.
void read_general_midi_bank(const std::string &path, const std::string &text,
                            GeneralMidiBank &bank);

// Checks that every program, drum and percussion key names a timbre the bank
// defines, of the right kind. Throws SourceError naming `path`.
void check_general_midi_bank(const std::string &path, const GeneralMidiBank &bank);

// Our own bank, songs/general-midi.bank, built into the program.
const GeneralMidiBank &builtin_general_midi_bank();

// The bank that an import plays with: ours, with the statements of each file
// of `overrides` read over it.
GeneralMidiBank general_midi_bank(const std::vector<std::string> &overrides);

} // namespace songtool
