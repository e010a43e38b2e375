// SPDX-License-Identifier: MIT
// The FM driver: everything that touches the YM3812 on the FM card.
//
// These are the operations that the player calls; the driver's state and
// the steps its operations are made of are in fm/fm_state.h. Voices are 0 to
// 8 in melodic mode; in rhythm mode 0 to 5 are melodic and 6 to 10 the drums
// (bass drum, snare drum, tom-tom, cymbal, hi-hat). Every operation ignores
// a voice that the current mode does not have.
//
// The driver is not reentrant: no operation may start while another is in
// progress (the player keeps the timer interrupt out of its own calls).
#pragma once

#include "platform/platform.h"

// An instrument: 13 modulator values, 13 carrier values (in the order of an
// operator slot's parameters, OperatorParam 0 to 12), the modulator's wave
// select and the carrier's.
inline constexpr int timbre_value_count = 28;
struct Timbre {
    uint16_t value[timbre_value_count];
};

// Stores the port, detects the chip there and initialises it whether or
// not it answered; returns 1 when a chip answered, else 0.
uint16_t fm_detect_and_init(uint16_t port);

// ---- Timbres and volume ----
void fm_set_timbre(uint16_t voice, const Timbre &timbre);
void fm_set_volume(uint16_t voice, uint16_t volume);

// ---- Notes and pitch ----
void fm_set_bend_range(uint16_t semitones);
void fm_set_bend(uint16_t voice, uint16_t bend);
void fm_note_on(uint16_t voice, int16_t note);
void fm_note_off(uint16_t voice);

// ---- Rhythm mode ----
void fm_set_rhythm_mode(uint8_t on);
