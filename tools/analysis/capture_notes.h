// SPDX-License-Identifier: MIT
// The notes a VGM capture of the player sounds, read back from its register
// writes: each key-on of a melodic channel with its pitch, each stroke of a
// drum, and every change of pitch that is not a new note (a bend or a
// glide), with their times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/analysis/song_info.h"
#include "tools/register_logs/vgm_file.h"

namespace songtool {

// The register writes of a VGM capture, and its length in seconds. Throws
// std::runtime_error when it is no VGM file of a YM3812.
std::vector<ChipWrite> read_capture(const std::vector<uint8_t> &vgm, double &seconds);

struct SoundingNote {
    int voice = 0;    // 0-8 a melodic channel; 6-10 the drums in rhythm mode
    double start = 0; // seconds from the start of the capture
    double end = 0;   // the key-off (the end of the capture if none)
    double pitch = 0; // as a MIDI key, fractional when bent, at the start
    bool drum = false;
};

struct PitchChange {
    int voice = 0;
    double time = 0;
    double from = 0, to = 0; // MIDI keys
    bool keyed = false;      // the key was down
};

struct CaptureNotes {
    double seconds = 0;
    std::vector<SoundingNote> notes;  // in order of their start
    std::vector<PitchChange> changes; // of melodic channels, not counting new notes
};

CaptureNotes capture_notes(const std::vector<uint8_t> &vgm);
// The same from the register writes of a capture `seconds` long.
CaptureNotes capture_notes(const std::vector<ChipWrite> &writes, double seconds);

// The notes of each track at every step of `every` ticks, one line a step:
// a note is shown in each step that it sounds in, with '~' when it goes on
// from an earlier one. The song's tracks name the voices and its tempo map
// turns the capture's times into ticks.
std::string describe_capture(const CaptureNotes &capture, const SongInfo &song, uint32_t every);

// A MIDI key as a name: 60.0 is "C4", 61.3 "C#4+30" (cents).
std::string key_name(double key);

} // namespace songtool
