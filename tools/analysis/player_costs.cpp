// SPDX-License-Identifier: MIT
#include "tools/analysis/player_costs.h"

#include "clock/clock.h"
#include "fm/fm_state.h"
#include "platform/emulated_pc/emulated_pc.h"
#include "player/player_state.h"
#include "tools/analysis/player_run.h"

namespace songtool {

namespace {

constexpr uint16_t card_port = 0x388;
constexpr int melodic_voices = 9;
constexpr int rhythm_voices = 11;
constexpr int first_drum = 6;
constexpr uint16_t bent = 0x2100;
constexpr uint16_t some_volume = 100;
constexpr int16_t some_key = 60;

// The virtual time that `operation` takes, with interrupts held off so that
// no timer interrupt of the idle machine falls inside it.
template <typename Operation> uint32_t clocks_of(Operation operation) {
    interrupts_disable();
    const uint64_t before = pc::now();
    operation();
    const uint32_t clocks = static_cast<uint32_t>(pc::now() - before);
    interrupts_enable();
    return clocks;
}

PlayerCosts measure(bool rhythm) {
    power_on();
    fm_detect_and_init(card_port);
    PlayerCosts costs;
    costs.tempo = clocks_of([] { clock_set_tempo(1000, 500000); });
    // The handler's own work when its countdown has not run out: the
    // acknowledge, or the BIOS's handler, which acknowledges itself.
    clock_set_countdown(2);
    costs.interrupt = clocks_of(clock_interrupt);
    if (rhythm) costs.rhythm_switch = clocks_of([] { fm_set_rhythm_mode(1); });
    const Timbre timbre{};
    for (int voice = 0; voice < (rhythm ? rhythm_voices : melodic_voices); ++voice) {
        const uint16_t v = static_cast<uint16_t>(voice);
        // A drum is struck at the tuning the mode switch gave its channel.
        const bool drum = rhythm && voice >= first_drum;
        const int16_t key = drum ? static_cast<int16_t>(voice_note[8] + 12) : some_key;
        costs.timbre[voice] = clocks_of([&] { fm_set_timbre(v, timbre); });
        costs.volume[voice] = clocks_of([&] { fm_set_volume(v, some_volume); });
        costs.bend[voice] = clocks_of([&] { fm_set_bend(v, bent); });
        costs.note_on[voice] = clocks_of([&] { fm_note_on(v, key); });
        costs.note_off[voice] = clocks_of([&] { fm_note_off(v); });
    }
    power_on();
    return costs;
}

} // namespace

const PlayerCosts &player_costs(bool rhythm_mode) {
    static const PlayerCosts melodic = measure(false);
    static const PlayerCosts rhythm = measure(true);
    return rhythm_mode ? rhythm : melodic;
}

} // namespace songtool
