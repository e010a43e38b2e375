// SPDX-License-Identifier: MIT
#include "fm/fm_state.h"

uint16_t io_port;
uint16_t voice_count;
uint8_t rhythm_mode;
uint8_t drum_bits;
uint8_t am_depth;
uint8_t vibrato_depth;
uint8_t note_select;
uint16_t wave_select_enable;
uint16_t bend_range;
int8_t voice_note[melodic_voice_count];
uint8_t voice_key[melodic_voice_count];
uint16_t voice_bend[melodic_voice_count];
uint8_t voice_b0[melodic_voice_count];
uint8_t voice_volume[rhythm_voice_count];
OperatorParams operator_params[slot_count];

void fm_reset() {
    io_port = 0;
    voice_count = 0;
    rhythm_mode = 0;
    drum_bits = 0;
    am_depth = 0;
    vibrato_depth = 0;
    note_select = 0;
    wave_select_enable = 0;
    bend_range = 0;
    for (int voice = 0; voice < melodic_voice_count; ++voice) {
        voice_note[voice] = 0;
        voice_key[voice] = 0;
        voice_bend[voice] = 0;
        voice_b0[voice] = 0;
    }
    for (int voice = 0; voice < rhythm_voice_count; ++voice)
        voice_volume[voice] = 0;
    for (int slot = 0; slot < slot_count; ++slot)
        operator_params[slot] = OperatorParams{};
}
