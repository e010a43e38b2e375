// SPDX-License-Identifier: MIT
// What a timbre of a bank sounds like: one note of it played through the
// player and measured, its partials (the levels at multiples of the note's
// frequency, shortly after the attack) and its envelope (how fast it rises,
// how long it rings while held, how long it takes to die away after).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace songtool {

struct TimbreSound {
    int key = 60;     // the note played, a MIDI key
    double hertz = 0; // its frequency
    double held = 0;  // seconds the key is held down
    // The level in dB at 1/2, 1, 2, 3 ... 12 times the frequency, against
    // the strongest of them, over 30 to 230 ms after the attack.
    std::vector<double> partials;
    std::vector<double> late_partials; // the same over 0.5 to 0.7 s
    double peak = 0;                   // the loudest 10 ms, dBFS RMS
    double peak_time = 0;              // when it is reached, seconds after the key-on
    double fall_20 = -1; // seconds after the peak to fall 20 dB, key held; -1: not while held
    double fall_40 = -1; // the same for 40 dB
    double release_40 =
        -1; // seconds after the key-off to be 40 dB under the peak; -1: not within 3 s
};

// The multiple of the frequency that partials[i] stands for.
double partial_multiple(size_t i);

// A timbre or a note that cannot be played: what() says which, naming the
// bank where the timbre is missing from it.
class TimbreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Plays `note` (a score's note, like "c4") of timbre `name` from `bank` at
// full velocity for three seconds, then three seconds of rest. Throws
// SourceError for a bank the compiler refuses, TimbreError for a name or a
// note that cannot be played, and std::runtime_error when the player fails.
TimbreSound measure_timbre(const std::string &bank, const std::string &name,
                           const std::string &note, const std::string &player);

std::string describe_timbre(const std::string &name, const TimbreSound &sound);

} // namespace songtool
