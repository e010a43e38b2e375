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
