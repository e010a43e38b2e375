// SPDX-License-Identifier: MIT
// Timbres and volume: loading an instrument into a voice's slots, and a
// voice's volume with its output levels sent again.
#include "fm/fm_state.h"

namespace {

constexpr uint16_t max_volume = 127;
constexpr int carrier_values = 13; // values 13 to 25 of a timbre
constexpr int modulator_wave = 26;
constexpr int carrier_wave = 27;

} // namespace

void fm_set_timbre(uint16_t voice, const Timbre &timbre) {
    if (voice >= voice_count) return;
    const uint8_t *slots = fm_voice_slots(voice);
    // A single-slot drum takes the modulator half whichever kind its slot is.
    fm_load_slot(slots[0], &timbre.value[0], timbre.value[modulator_wave]);
    if (slots[1] != no_slot)
        fm_load_slot(slots[1], &timbre.value[carrier_values], timbre.value[carrier_wave]);
}

void fm_set_volume(uint16_t voice, uint16_t volume) {
    if (voice >= voice_count) return;
    if (volume > max_volume) volume = max_volume;
    voice_volume[voice] = static_cast<uint8_t>(volume);
    const uint8_t *slots = fm_voice_slots(voice);
    fm_write_level(slots[0]);
    if (slots[1] != no_slot) fm_write_level(slots[1]);
}
