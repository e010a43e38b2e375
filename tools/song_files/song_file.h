// SPDX-License-Identifier: MIT
// What the song tools share: the timbre layout, the song file's constants,
// and the error that carries a place in a source.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace songtool {

// An instrument as the player's timbre event carries it: the modulator's 13
// operator values, the carrier's 13, then the modulator's and the carrier's
// wave select. The operator values are in this order:
enum OperatorField {
    key_scale_level,
    multiple,
    feedback,
    attack,
    sustain_level,
    sustaining,
    decay,
    release,
    output_level,
    tremolo,
    vibrato,
    key_scale_rate,
    modulated,
    wave, // kept apart in the timbre (values 26 and 27)
    operator_field_count
};

using OperatorValues = std::array<uint8_t, operator_field_count>;
using Timbre = std::array<uint8_t, 28>;

Timbre make_timbre(const OperatorValues &modulator, const OperatorValues &carrier);
OperatorValues timbre_modulator(const Timbre &timbre);
OperatorValues timbre_carrier(const Timbre &timbre);

// The largest value each operator field takes.
extern const std::array<uint8_t, operator_field_count> operator_field_max;
extern const std::array<const char *, operator_field_count> operator_field_names;

// Voices: 0-8 melodic; in rhythm mode 0-5 melodic and the five drums.
constexpr int bass_drum_voice = 6;
constexpr int snare_voice = 7;
constexpr int tom_voice = 8;
constexpr int cymbal_voice = 9;
constexpr int hihat_voice = 10;
constexpr int voice_limit = 11;
constexpr int drum_count = voice_limit - bass_drum_voice;
// How scores, banks and note lists name the drums, from the bass drum on.
inline constexpr const char *drum_names[drum_count] = {"bd", "sd", "tt", "cy", "hh"};
// The voice of the drum of that name, or -1.
int drum_voice(const std::string &name);

// The keys that the player sounds: MIDI 12 to 107, the eight octaves of the
// FM driver's pitch table.
constexpr int lowest_key = 12;
constexpr int highest_key = 107;

// The sub-events of the sequencer-specific meta event that the player takes,
// after the manufacturer identifier 00 00 3F.
constexpr uint8_t maker_id[3] = {0x00, 0x00, 0x3F};
constexpr uint16_t sub_timbre = 1;
constexpr uint16_t sub_rhythm_mode = 2;
constexpr uint16_t sub_bend_range = 3;

// The player takes files of at most this many bytes and at most 16 tracks.
constexpr size_t largest_song = 65535;
constexpr int most_tracks = 16;

// An error in a source file, at a line and column (both from 1; 0 when the
// error belongs to the whole file). what() reads "file:line:col: message".
class SourceError : public std::runtime_error {
  public:
    SourceError(const std::string &file, int line, int column, const std::string &message);
    std::string file;
    int line;
    int column;
    std::string message;
};

// A file that cannot be written; what() names it and says why, as the
// failure of every output reads ("cannot create PATH: reason").
class WriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The largest file that the tools read: far more than any song, score, bank,
// MIDI file or capture holds, and what a device that never ends (or a
// damaged file system's giant) is cut off at.
constexpr size_t largest_input = 64u << 20;

// The bytes of a file, or a SourceError naming it (also when it holds more
// than largest_input bytes).
std::vector<uint8_t> read_file(const std::string &path);
// The same for a file that must be a regular one, such as a bank: a named
// pipe, a device or a socket is refused before it is opened, so that
// nothing waits for a writer that never comes.
std::vector<uint8_t> read_regular_file(const std::string &path);
// Writes the file under a temporary name beside it, which takes its place
// once complete: a write that fails leaves an earlier file as it was.
// Throws WriteError.
void write_file(const std::string &path, const std::vector<uint8_t> &bytes);

} // namespace songtool
