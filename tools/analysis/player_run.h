// SPDX-License-Identifier: MIT
// The real player, run in process on the emulated PC in fast mode: what
// tunbox does from power-on to its end, on a song's bytes (the card detected
// and initialised, the loader's layout check, the timer taken over, the song
// played by the sequencer in the timer interrupt while the control loop
// waits for keys, the timer given back), without ending the process. The
// times and counts taken from it are the player's own. The song tools'
// analysis plays songs so; tests, the benchmark and the fuzz target play
// them with the playback phase alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulated_pc/emulated_pc.h"
#include "platform/emulated_pc/machine.h"
#include "player/song_image.h"
#include "tools/song_files/length_text.h"

namespace songtool {

// A key typed `after` timer input clocks from the start of play.
struct TimedKey {
    uint64_t after;
    uint8_t character;
};

struct PlaybackTimes {
    uint64_t start = 0;    // virtual time at which the song was started
    uint64_t returned = 0; // at which the control loop returned
    uint64_t end = 0;      // at which the timer had been given back
};

// Powers the emulated PC on with the player loaded afresh, for a run in
// process: every part of the machine back to its start (machine_reset), the
// player's and its drivers' state as at the program's load, and the console
// kept from the host (keys only from place_key, standard output kept).
void power_on();

// The player's playback phase on the machine as it stands (the card
// detected and initialised), all but the end of the process: the timer taken
// over, the stored volumes cleared, the song parsed and started, the control
// loop until the song ends or a key stops it, the timer given back.
// `installed`, when given, is called once the clock driver has taken the
// timer over, before the song starts.
PlaybackTimes play_song(SongImage image, const std::vector<TimedKey> &keys = {},
                        void (*installed)() = nullptr);

// The track table after a timer interrupt at which the sequencer moved on:
// the interrupt's virtual time and every track's cursor after it.
struct SequencerStep {
    uint64_t time = 0;
    std::array<uint16_t, 16> cursors{};
};

struct PlayerRun {
    bool played = false;      // false: the loader refused the song, and nothing below is set
    bool to_its_end = false;  // the song ended by itself, before the limit
    uint64_t start_clock = 0; // virtual time at which the sequencer started
    uint64_t end_clock = 0;   // virtual time at which the player ended: its capture's length
    uint64_t interrupts = 0;  // timer interrupts from the sequencer's start to the song's end
    uint32_t end_tick = 0;    // the time in ticks of the events dispatched last
    std::vector<pc::RegisterWrite> writes; // every register write to the card, from power-on
    std::vector<SequencerStep> steps;
    std::string output; // what the player wrote to standard output
};

// The timer interrupts by which the song fell behind: those that came while
// the sequencer was still busy past the wait it then asked for (the clock
// driver drops them and calls it again at once). Every tick is one
// interrupt: the first comes at the start, then one for each tick of the
// song, and any more were dropped.
uint64_t dropped_ticks(const PlayerRun &run);

// The most timer interrupts a second that the songs we write ask for: a
// score at division 960 and 400 beats a minute ticks every 186 timer clocks
// (6415 times a second); an import every 597. A timer that runs faster
// still (a song from elsewhere) is stopped sooner in virtual time, so that
// a song of a few bytes cannot keep the analysis busy for days.
inline constexpr uint64_t most_interrupts_a_second = 6500;

// Where a run is stopped, as Escape would stop it: in virtual time, and in
// timer interrupts (a fast timer makes millions of them a minute). Both
// follow the longest song asked for; the default is a day's.
struct PlayLimits {
    uint64_t clocks = static_cast<uint64_t>(default_longest_seconds * pc::timer_clock_hz);
    uint64_t interrupts = static_cast<uint64_t>(default_longest_seconds) * most_interrupts_a_second;
};

// The limits of a song that may last `seconds`.
PlayLimits play_limits_for(double seconds);

// Powers the emulated PC on (power_on) and runs the player's entry and
// playback phase on the song, with `keys` typed on the way (after: timer
// input clocks from the start of play). Throws std::runtime_error when the
// card does not answer.
PlayerRun run_player(const std::vector<uint8_t> &song, const PlayLimits &limits = {},
                     const std::vector<TimedKey> &keys = {});

// The images of one song (import_images.h) played as the one song: when
// the sequencer comes to the end of an image, whose tracks all end at one
// tick, the next image takes the track table's place at that tick, its
// times counted on from there, with nothing of the FM driver, the clock
// driver or the chip started again; the next image's first events are
// played at that tick, as they would be in one image. Throws
// std::runtime_error when the card does not answer or its outputs cannot be
// opened (said on standard error).
struct ChainRun {
    bool log_writes = true;     // the card's register writes into `writes`
    bool host_console = false;  // the keys and texts are the terminal's
    std::string outputs;        // the card's, as TUNBOX_OUTPUT gives them; empty: none
    std::vector<TimedKey> keys; // typed during play, as run_player's
};
PlayerRun run_player_chain(const std::vector<std::vector<uint8_t>> &images,
                           const PlayLimits &limits = {}, const ChainRun &how = {});

} // namespace songtool
