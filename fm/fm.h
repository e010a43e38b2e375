// The FM driver: everything that touches the YM3812 on the FM card.
//
// Every register byte goes out through fm_write. Voices are 0 to 8 in
// melodic mode; in rhythm mode 0 to 5 are melodic and 6 to 10 the drums
// (bass drum, snare drum, tom-tom, cymbal, hi-hat). Every operation ignores
// a voice that the current mode does not have.
//
// The driver is not reentrant: no operation may start while another is in
// progress (the player keeps the timer interrupt out of its own calls).
#pragma once

#include "platform/platform.h"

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

// An instrument: 13 modulator values, 13 carrier values (OperatorParams
// order 0 to 12), the modulator's wave select and the carrier's.
inline constexpr int timbre_value_count = 28;
struct Timbre {
    uint16_t value[timbre_value_count];
};

// ---- Chip access and board detection ----
void fm_write(uint16_t reg, uint16_t value);
uint16_t fm_detect();

// ---- Operator registers and initialisation ----
uint16_t fm_detect_and_init(uint16_t port);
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

// ---- Timbres and volume ----
void fm_set_timbre(uint16_t voice, const Timbre &timbre);
void fm_set_volume(uint16_t voice, uint16_t volume);

// ---- Notes and pitch ----
void fm_set_bend_range(uint16_t semitones);
void fm_set_bend(uint16_t voice, uint16_t bend);
void fm_note_on(uint16_t voice, int16_t note);
void fm_note_off(uint16_t voice);
void fm_update_pitch(uint16_t voice);
uint8_t fm_write_frequency(uint16_t channel, int16_t n, uint16_t bend, uint8_t key);

// ---- Rhythm mode ----
void fm_set_rhythm_mode(uint8_t on);
