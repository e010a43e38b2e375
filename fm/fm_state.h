// SPDX-License-Identifier: MIT
// The FM driver's inside: its state and constant tables, and the steps
// that its operations are made of. The state is module-level, zero when the
// program is loaded; fm_init gives it its defaults. Only the driver writes
// it (tests read it back).
#pragma once

#include "fm/fm.h"

// The parameters of one operator slot, in the order that timbres and the
// default rows list them.
enum OperatorParam {
    key_scale_level = 0,
    multiple = 1,
    feedback = 2,
    attack = 3,
    sustain_level = 4,
    sustaining = 5,
    decay = 6,
    release = 7,
    output_level = 8,
    tremolo = 9,
    vibrato = 10,
    key_scale_rate = 11,
    modulated = 12,
    wave = 13,
};
inline constexpr int operator_param_count = 14;

struct OperatorParams {
    uint8_t value[operator_param_count];
};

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

// ---- Chip access and board detection ----
void fm_write(uint16_t reg, uint16_t value);
uint16_t fm_detect();

// ---- Operator registers and initialisation ----
void fm_init();
void fm_load_default_operators();
void fm_load_slot(uint16_t slot, const uint16_t *values, uint16_t wave);
void fm_write_slot(uint16_t slot);
void fm_write_level(uint16_t slot);
void fm_write_feedback(uint16_t slot);
void fm_write_attack_decay(uint16_t slot);
void fm_write_sustain_release(uint16_t slot);
void fm_write_flags_multiple(uint16_t slot);
void fm_write_wave(uint16_t slot);
void fm_write_rhythm_register();
void fm_write_note_select();
void fm_enable_wave_select(uint16_t on);
void fm_set_chip_options(uint8_t am, uint8_t vibrato, uint8_t select);

// ---- Notes and pitch ----
void fm_update_pitch(uint16_t voice);
uint8_t fm_write_frequency(uint16_t channel, int16_t n, uint16_t bend, uint8_t key);

// The driver's state back to its values at program load (tests and fuzzing
// play song after song in one process).
void fm_reset();
