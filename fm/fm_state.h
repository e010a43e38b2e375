// The FM driver's state and constant tables. Module-level, zero when the
// program starts; fm_init gives it its defaults. Only the driver writes it.
#pragma once

#include "fm/fm.h"

inline constexpr int slot_count = 18;
inline constexpr int melodic_voice_count = 9;
inline constexpr int rhythm_voice_count = 11;
inline constexpr uint8_t no_slot = 255;

extern uint16_t io_port;
extern uint16_t voice_count;
extern uint8_t rhythm_mode;
extern uint8_t drum_bits;
extern uint8_t am_depth;
extern uint8_t vibrato_depth;
extern uint8_t note_select;
extern uint16_t wave_select_enable;
extern uint16_t bend_range;
extern int8_t voice_note[melodic_voice_count];
extern uint8_t voice_key[melodic_voice_count];
extern uint16_t voice_bend[melodic_voice_count];
extern uint8_t voice_b0[melodic_voice_count];
extern uint8_t voice_volume[rhythm_voice_count];
extern OperatorParams operator_params[slot_count];

// Slot tables.
extern const uint8_t slot_operator_offset[slot_count];
extern const uint8_t slot_is_carrier[slot_count];
extern const uint8_t slot_channel[slot_count];
extern const uint8_t slot_rhythm_voice[slot_count];
extern const uint8_t melodic_voice_slots[melodic_voice_count][2];
extern const uint8_t rhythm_voice_slots[rhythm_voice_count][2];
extern const uint8_t drum_bit[5];

// Pitch tables.
extern const uint16_t fnum_table[192];
extern const uint8_t semitone_octave[96];
extern const uint8_t semitone_tone[96];

// The slot pair of a voice in the current mode (the second may be no_slot).
const uint8_t *fm_voice_slots(uint16_t voice);
