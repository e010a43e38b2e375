// SPDX-License-Identifier: MIT
#include "tools/analysis/player_run.h"

#include <stdexcept>

#include "clock/clock_state.h"
#include "fm/fm_state.h"
#include "player/playback.h"
#include "player/player_state.h"
#include "player/song_image.h"

namespace songtool {

namespace {

constexpr uint16_t card_port = 0x388; // where the player looks for the card
constexpr uint8_t timer_vector = 0x08;
constexpr uint8_t escape_key = 27;

// The run being watched, and its limit in interrupts.
PlayerRun *watched = nullptr;
uint64_t interrupt_limit = 0;

// Sits on vector 08h in front of the clock driver's handler, as a resident
// program would chain the timer interrupt, and notes what each interrupt
// did. It takes no virtual time of its own.
void watch_timer_interrupt() {
    bool counts = playing != 0;
    bool sequencer_due = clock_sequencer_due();
    uint64_t time = pc::now();
    clock_interrupt();
    if (!counts) return;
    if (++watched->interrupts == interrupt_limit) pc::place_key(pc::now(), escape_key);
    if (!sequencer_due) return;
    SequencerStep step{time, {}};
    for (int track = 0; track < track_capacity; ++track)
        step.cursors[track] = track_cursor(track);
    if (watched->steps.empty() || watched->steps.back().cursors != step.cursors)
        watched->steps.push_back(step);
}

void watch_timer() { dos_set_vector(timer_vector, watch_timer_interrupt); }

} // namespace

void power_on() {
    pc::machine_reset();
    player_reset();
    clock_reset();
    fm_reset();
    pc::console_use_host(false);
}

PlaybackTimes play_song(SongImage image, const std::vector<TimedKey> &keys, void (*installed)()) {
    PlaybackTimes times;
    sequencer_install();
    if (installed) installed();
    for (int16_t &volume : stored_volume)
        volume = 0;
    times.start = pc::now();
    for (const TimedKey &key : keys)
        pc::place_key(times.start + key.after, key.character);
    sequencer_play(image);
    control_loop();
    times.returned = pc::now();
    sequencer_remove();
    times.end = pc::now();
    return times;
}

uint64_t dropped_ticks(const PlayerRun &run) {
    const uint64_t ticks = uint64_t(run.end_tick) + 1;
    return run.to_its_end && run.interrupts > ticks ? run.interrupts - ticks : 0;
}

PlayLimits play_limits_for(double seconds) {
    PlayLimits limits;
    limits.clocks = static_cast<uint64_t>(seconds * pc::timer_clock_hz);
    limits.interrupts = static_cast<uint64_t>(seconds * most_interrupts_a_second);
    return limits;
}

PlayerRun run_player(const std::vector<uint8_t> &song, const PlayLimits &limits,
                     const std::vector<TimedKey> &keys) {
    power_on();
    pc::card_log_writes(true);

    PlayerRun run;
    // The player's entry: the card first, then the song as its loader takes it.
    if (!fm_detect_and_init(card_port))
        throw std::runtime_error("the emulated card does not answer");
    SongImage image = {song.data(), static_cast<uint16_t>(song.size())};
    if (song.empty() || song.size() > 0xFFFF || !song_layout_fits(image)) return run;
    run.played = true;

    // Its playback phase, watched from the start, stopped at the limit.
    watched = &run;
    interrupt_limit = limits.interrupts;
    std::vector<TimedKey> typed = keys;
    typed.push_back({limits.clocks, escape_key});
    PlaybackTimes times = play_song(image, typed, watch_timer);
    watched = nullptr;

    run.start_clock = times.start;
    run.end_clock = times.end;
    run.to_its_end = song_ended != 0;
    run.end_tick = static_cast<uint32_t>(last_event_time);
    run.writes = pc::card_writes();
    run.output = pc::console_output();
    return run;
}

} // namespace songtool
