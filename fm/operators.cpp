// SPDX-License-Identifier: MIT
// The operator parameter store, the register composers, the chip-wide
// registers and the warm initialisation.
#include "fm/fm_state.h"

// Offset of each slot's operator, added to the bases 0x20, 0x40, 0x60, 0x80
// and 0xE0. Each group of three channels uses eight offsets, of which the
// last two select nothing.
const uint8_t slot_operator_offset[slot_count] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                  0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                                                  0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
const uint8_t slot_is_carrier[slot_count] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
const uint8_t slot_channel[slot_count] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8};
// In rhythm mode slots 12 to 17 belong to the drums: 6 bass drum, 7 snare
// drum, 8 tom-tom, 9 cymbal, 10 hi-hat.
const uint8_t slot_rhythm_voice[slot_count] = {0, 1, 2, 0, 1,  2, 3, 4, 5,
                                               3, 4, 5, 6, 10, 8, 6, 7, 9};

const uint8_t melodic_voice_slots[melodic_voice_count][2] = {
    {0, 3}, {1, 4}, {2, 5}, {6, 9}, {7, 10}, {8, 11}, {12, 15}, {13, 16}, {14, 17}};
const uint8_t rhythm_voice_slots[rhythm_voice_count][2] = {
    {0, 3},   {1, 4},        {2, 5},        {6, 9},        {7, 10},      {8, 11},
    {12, 15}, {16, no_slot}, {14, no_slot}, {17, no_slot}, {13, no_slot}};

// The key bits of the drums 6 to 10 in register 0xBD.
const uint8_t drum_bit[5] = {0x10, 0x08, 0x04, 0x02, 0x01};

namespace {

constexpr int row_length = 13; // a default row has no wave select

const uint16_t default_modulator[row_length] = {1, 1, 3, 15, 5, 0, 1, 3, 15, 0, 0, 0, 1};
const uint16_t default_carrier[row_length] = {0, 1, 1, 15, 7, 0, 2, 4, 0, 0, 0, 1, 0};
const uint16_t default_bass_drum_modulator[row_length] = {0, 0, 0, 10, 4, 0, 8, 12, 11, 0, 0, 0, 1};
const uint16_t default_bass_drum_carrier[row_length] = {0, 0, 0, 13, 4, 0, 6, 15, 0, 0, 0, 0, 1};
const uint16_t default_snare[row_length] = {0, 12, 0, 15, 11, 0, 8, 5, 0, 0, 0, 0, 0};
const uint16_t default_tom[row_length] = {0, 4, 0, 15, 11, 0, 7, 5, 0, 0, 0, 0, 0};
const uint16_t default_cymbal[row_length] = {0, 1, 0, 15, 11, 0, 5, 5, 0, 0, 0, 0, 0};
const uint16_t default_hihat[row_length] = {0, 1, 0, 15, 11, 0, 7, 5, 0, 0, 0, 0, 0};

constexpr uint8_t max_loudness = 63;

const uint8_t *params(uint16_t slot) { return operator_params[slot].value; }

uint8_t op_offset(uint16_t slot) { return slot_operator_offset[slot]; }

} // namespace

const uint8_t *fm_voice_slots(uint16_t voice) {
    return rhythm_mode ? rhythm_voice_slots[voice] : melodic_voice_slots[voice];
}

// ---- Register composers ----

void fm_write_level(uint16_t slot) {
    const uint8_t *p = params(slot);
    uint16_t voice = rhythm_mode ? slot_rhythm_voice[slot] : slot_channel[slot];
    uint16_t loudness = max_loudness - (p[output_level] & 0x3F);
    // A modulator that modulates its carrier shapes the timbre, not the
    // loudness, so it keeps its own level; everything that is heard follows
    // the voice's volume. The single-slot drums are always heard.
    bool scaled = slot_is_carrier[slot] || p[modulated] == 0 || (rhythm_mode && voice > 6);
    if (scaled) loudness = static_cast<uint16_t>((voice_volume[voice] * loudness + 64) >> 7);
    fm_write(0x40 + op_offset(slot),
             static_cast<uint8_t>((max_loudness - loudness) | (p[key_scale_level] << 6)));
}

void fm_write_feedback(uint16_t slot) {
    if (slot_is_carrier[slot]) return; // the channel's byte comes from its modulator
    const uint8_t *p = params(slot);
    fm_write(0xC0 + slot_channel[slot],
             static_cast<uint8_t>((p[feedback] << 1) | (p[modulated] == 0 ? 1 : 0)));
}

void fm_write_attack_decay(uint16_t slot) {
    const uint8_t *p = params(slot);
    fm_write(0x60 + op_offset(slot), static_cast<uint8_t>((p[attack] << 4) | (p[decay] & 0x0F)));
}

void fm_write_sustain_release(uint16_t slot) {
    const uint8_t *p = params(slot);
    fm_write(0x80 + op_offset(slot),
             static_cast<uint8_t>((p[sustain_level] << 4) | (p[release] & 0x0F)));
}

void fm_write_flags_multiple(uint16_t slot) {
    const uint8_t *p = params(slot);
    uint8_t flags = static_cast<uint8_t>((p[tremolo] ? 0x80 : 0) + (p[vibrato] ? 0x40 : 0) +
                                         (p[sustaining] ? 0x20 : 0) +
                                         (p[key_scale_rate] ? 0x10 : 0) + (p[multiple] & 0x0F));
    fm_write(0x20 + op_offset(slot), flags);
}

void fm_write_wave(uint16_t slot) {
    fm_write(0xE0 + op_offset(slot), wave_select_enable ? (params(slot)[wave] & 3) : 0);
}

void fm_write_rhythm_register() {
    uint8_t value = static_cast<uint8_t>((am_depth ? 0x80 : 0) | (vibrato_depth ? 0x40 : 0) |
                                         (rhythm_mode ? 0x20 : 0) | drum_bits);
    fm_write(0xBD, value);
}

void fm_write_note_select() { fm_write(0x08, note_select ? 0x40 : 0); }

// ---- Slots ----

void fm_write_slot(uint16_t slot) {
    fm_write_rhythm_register();
    fm_write_note_select();
    fm_write_level(slot);
    fm_write_feedback(slot);
    fm_write_attack_decay(slot);
    fm_write_sustain_release(slot);
    fm_write_flags_multiple(slot);
    fm_write_wave(slot);
}

void fm_load_slot(uint16_t slot, const uint16_t *values, uint16_t wave_select) {
    uint8_t *p = operator_params[slot].value;
    for (int i = 0; i < row_length; ++i)
        p[i] = static_cast<uint8_t>(values[i]);
    p[wave] = static_cast<uint8_t>(wave_select & 3);
    fm_write_slot(slot);
}

void fm_load_default_operators() {
    for (uint16_t slot = 0; slot < slot_count; ++slot)
        fm_load_slot(slot, slot_is_carrier[slot] ? default_carrier : default_modulator, 0);
    if (!rhythm_mode) return;
    fm_load_slot(12, default_bass_drum_modulator, 0);
    fm_load_slot(15, default_bass_drum_carrier, 0);
    fm_load_slot(16, default_snare, 0);
    fm_load_slot(14, default_tom, 0);
    fm_load_slot(17, default_cymbal, 0);
    fm_load_slot(13, default_hihat, 0);
}

// ---- Chip-wide options ----

void fm_enable_wave_select(uint16_t on) {
    wave_select_enable = on ? 0x20 : 0;
    for (uint16_t slot = 0; slot < slot_count; ++slot)
        fm_write(0xE0 + op_offset(slot), 0);
    fm_write(0x01, wave_select_enable);
}

void fm_set_chip_options(uint8_t am, uint8_t vibrato_flag, uint8_t select) {
    am_depth = am;
    vibrato_depth = vibrato_flag;
    note_select = select;
    fm_write_rhythm_register();
    fm_write_note_select();
}

// ---- Initialisation ----

void fm_init() {
    for (uint16_t reg = 0x01; reg <= 0xF5; ++reg)
        fm_write(reg, 0);
    fm_write(0x04, 6);
    for (int voice = 0; voice < melodic_voice_count; ++voice) {
        voice_bend[voice] = 0x2000;
        voice_key[voice] = 0;
        voice_note[voice] = 0;
    }
    for (int voice = 0; voice < rhythm_voice_count; ++voice)
        voice_volume[voice] = 127;
    fm_set_rhythm_mode(0);
    fm_set_chip_options(0, 0, 0);
    bend_range = 1;
    fm_enable_wave_select(1);
}

uint16_t fm_detect_and_init(uint16_t port) {
    io_port = port;
    uint16_t found = fm_detect();
    fm_init();
    return found;
}
