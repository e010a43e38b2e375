// SPDX-License-Identifier: MIT
#include "tools/analysis/player_run.h"

#include <cstdio>
#include <stdexcept>

#include "clock/clock_state.h"
#include "fm/fm_state.h"
#include "player/playback.h"
#include "player/player_state.h"
#include "player/song.h"
#include "player/song_image.h"

namespace songtool {

namespace {

constexpr uint16_t card_port = 0x388; // where the player looks for the card
constexpr uint8_t timer_vector = 0x08;
constexpr uint8_t escape_key = 27;

// The run being watched, and its limit in interrupts.
PlayerRun *watched = nullptr;
uint64_t interrupt_limit = 0;

// The images still to come of a song played as a chain.
const std::vector<std::vector<uint8_t>> *chain = nullptr;
size_t chain_next = 0;

// Whether every track of the image has nothing left but its end-of-track
// event (or has ended).
bool image_at_its_end() {
    for (int16_t track = 0; track < track_count; ++track) {
        if (track_table.status[track] == track_ended_status &&
            track_table.next_time[track] == track_ended_time)
            continue;
        const uint16_t at = track_table.cursor[track];
        if (at + 1u >= song_image.length || song_image.bytes[at] != 0xFF ||
            song_image.bytes[at + 1] != 0x2F)
            return false;
    }
    return true;
}

// The next image takes the place of the one that ends now: its tracks'
// times count on from this tick, and the earliest of them (the lowest
// among equals, as the sequencer picks) is the one it plays next.
void hand_over_next_image() {
    const std::vector<uint8_t> &next = (*chain)[chain_next++];
    const int32_t now_tick = last_event_time;
    parse_song({next.data(), static_cast<uint16_t>(next.size())});
    uint16_t best = 0;
    for (int16_t track = 0; track < track_count; ++track) {
        if (track_table.next_time[track] == track_ended_time) continue;
        track_table.next_time[track] += now_tick;
        if (track_table.next_time[track] < track_table.next_time[best] ||
            track_table.next_time[best] == track_ended_time)
            best = static_cast<uint16_t>(track);
    }
    track_table.current_track = best;
}

// Sits on vector 08h in front of the clock driver's handler, as a resident
// program would chain the timer interrupt, and notes what each interrupt
// did. It takes no virtual time of its own.
void watch_timer_interrupt() {
    bool counts = playing != 0;
    bool sequencer_due = clock_sequencer_due();
    uint64_t time = pc::now();
    // At the interrupt that would play the end of an image, the next image
    // takes its place, before the sequencer is called.
    if (sequencer_due && counts && wait_left == 0 && chain && chain_next < chain->size() &&
        image_at_its_end())
        hand_over_next_image();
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
    ChainRun how;
    how.keys = keys;
    return run_player_chain({song}, limits, how);
}

PlayerRun run_player_chain(const std::vector<std::vector<uint8_t>> &images,
                           const PlayLimits &limits, const ChainRun &how) {
    power_on();
    pc::console_use_host(how.host_console);
    pc::card_log_writes(how.log_writes);
    if (!how.outputs.empty() && !pc::card_use_outputs(how.outputs.c_str()))
        throw std::runtime_error("the card's outputs cannot be opened");

    PlayerRun run;
    // The player's entry: the card first, then the song as its loader takes it.
    if (!fm_detect_and_init(card_port))
        throw std::runtime_error("the emulated card does not answer");
    for (const std::vector<uint8_t> &song : images) {
        SongImage image = {song.data(), static_cast<uint16_t>(song.size())};
        if (song.empty() || song.size() > 0xFFFF || !song_layout_fits(image)) return run;
    }
    if (images.empty()) return run;
    run.played = true;

    // Its playback phase, watched from the start, stopped at the limit.
    watched = &run;
    interrupt_limit = limits.interrupts;
    chain = &images;
    chain_next = 1;
    const std::vector<uint8_t> &first = images.front();
    std::vector<TimedKey> typed = how.keys;
    typed.push_back({limits.clocks, escape_key});
    PlaybackTimes times =
        play_song({first.data(), static_cast<uint16_t>(first.size())}, typed, watch_timer);
    watched = nullptr;
    chain = nullptr;

    run.start_clock = times.start;
    run.end_clock = times.end;
    run.to_its_end = song_ended != 0;
    run.end_tick = static_cast<uint32_t>(last_event_time);
    run.writes = pc::card_writes();
    run.output = pc::console_output();
    return run;
}

} // namespace songtool
