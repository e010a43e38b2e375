// SPDX-License-Identifier: MIT
// Rhythm mode: nine melodic voices, or six melodic voices and five drums
// made from the operators of channels 6, 7 and 8.
#include "fm/fm_state.h"

namespace {

// The drum channels' tuning on entering rhythm mode: the tom-tom (channel 8)
// at note 24, MIDI 36; the snare drum and hi-hat (channel 7) a fifth above.
constexpr int8_t tom_note = 24;
constexpr int8_t snare_note = 31;
constexpr uint16_t no_bend = 0x2000;

} // namespace

void fm_set_rhythm_mode(uint8_t on) {
    if (on) {
        voice_note[8] = tom_note;
        voice_bend[8] = no_bend;
        fm_update_pitch(8);
        voice_note[7] = snare_note;
        voice_bend[7] = no_bend;
        fm_update_pitch(7);
    }
    rhythm_mode = on;
    voice_count = on ? rhythm_voice_count : melodic_voice_count;
    drum_bits = 0;
    // Every mode setting reloads all 18 slots, whether or not the mode changes.
    fm_load_default_operators();
    fm_write_rhythm_register();
}
