// SPDX-License-Identifier: MIT
// Notes and pitch: note on and off, pitch bend and its range, and the
// frequency registers of a chip channel, in 16-bit integer arithmetic.
#include "fm/fm_state.h"

// F-numbers for the 192 sixteenths of a semitone of one octave:
// F = 689.765 x 2^(i/192), rounded. From entry 110 on, F would pass 1023;
// those entries hold F/2 in bits 0 to 9 with bits 10 to 15 set, so that they
// read negative and stand for that F-number one block up.
const uint16_t fnum_table[192] = {
    0x02B2, 0x02B4, 0x02B7, 0x02B9, 0x02BC, 0x02BE, 0x02C1, 0x02C3, 0x02C6, 0x02C9, 0x02CB, 0x02CE,
    0x02D0, 0x02D3, 0x02D6, 0x02D8, 0x02DB, 0x02DD, 0x02E0, 0x02E3, 0x02E5, 0x02E8, 0x02EB, 0x02ED,
    0x02F0, 0x02F3, 0x02F6, 0x02F8, 0x02FB, 0x02FE, 0x0301, 0x0303, 0x0306, 0x0309, 0x030C, 0x030F,
    0x0311, 0x0314, 0x0317, 0x031A, 0x031D, 0x0320, 0x0323, 0x0326, 0x0329, 0x032B, 0x032E, 0x0331,
    0x0334, 0x0337, 0x033A, 0x033D, 0x0340, 0x0343, 0x0346, 0x0349, 0x034C, 0x034F, 0x0352, 0x0356,
    0x0359, 0x035C, 0x035F, 0x0362, 0x0365, 0x0368, 0x036B, 0x036F, 0x0372, 0x0375, 0x0378, 0x037B,
    0x037F, 0x0382, 0x0385, 0x0388, 0x038C, 0x038F, 0x0392, 0x0395, 0x0399, 0x039C, 0x039F, 0x03A3,
    0x03A6, 0x03A9, 0x03AD, 0x03B0, 0x03B4, 0x03B7, 0x03BB, 0x03BE, 0x03C1, 0x03C5, 0x03C8, 0x03CC,
    0x03CF, 0x03D3, 0x03D7, 0x03DA, 0x03DE, 0x03E1, 0x03E5, 0x03E8, 0x03EC, 0x03F0, 0x03F3, 0x03F7,
    0x03FB, 0x03FE, 0xFE01, 0xFE03, 0xFE05, 0xFE07, 0xFE08, 0xFE0A, 0xFE0C, 0xFE0E, 0xFE10, 0xFE12,
    0xFE14, 0xFE16, 0xFE18, 0xFE1A, 0xFE1C, 0xFE1E, 0xFE20, 0xFE21, 0xFE23, 0xFE25, 0xFE27, 0xFE29,
    0xFE2B, 0xFE2D, 0xFE2F, 0xFE31, 0xFE34, 0xFE36, 0xFE38, 0xFE3A, 0xFE3C, 0xFE3E, 0xFE40, 0xFE42,
    0xFE44, 0xFE46, 0xFE48, 0xFE4A, 0xFE4C, 0xFE4F, 0xFE51, 0xFE53, 0xFE55, 0xFE57, 0xFE59, 0xFE5C,
    0xFE5E, 0xFE60, 0xFE62, 0xFE64, 0xFE67, 0xFE69, 0xFE6B, 0xFE6D, 0xFE6F, 0xFE72, 0xFE74, 0xFE76,
    0xFE79, 0xFE7B, 0xFE7D, 0xFE7F, 0xFE82, 0xFE84, 0xFE86, 0xFE89, 0xFE8B, 0xFE8D, 0xFE90, 0xFE92,
    0xFE95, 0xFE97, 0xFE99, 0xFE9C, 0xFE9E, 0xFEA1, 0xFEA3, 0xFEA5, 0xFEA8, 0xFEAA, 0xFEAD, 0xFEAF,
};

namespace {

constexpr int16_t no_bend = 0x2000;
constexpr uint16_t max_bend = 0x3FFF;
constexpr int16_t max_pitch_index = 1535; // 96 semitones of 16 steps
constexpr uint8_t key_on_bit = 0x20;

// Voices with a channel of their own: all nine in melodic mode, 0 to 5 in
// rhythm mode.
bool is_melodic_voice(uint16_t voice) { return voice < (rhythm_mode ? 6 : 9); }
bool is_drum_voice(uint16_t voice) { return rhythm_mode && voice >= 6 && voice <= 10; }

// The bend in 1/256 of a semitone: the bend's offset from the centre,
// shifted to -256..255, added once per semitone of range.
int16_t bend_offset(uint16_t bend) {
    if (bend == static_cast<uint16_t>(no_bend)) return 0;
    int16_t step = static_cast<int16_t>(static_cast<int16_t>(bend - no_bend) >> 5);
    int16_t offset = step;
    for (uint16_t i = 1; i < bend_range; ++i)
        offset = static_cast<int16_t>(offset + step);
    return offset;
}

} // namespace

// A semitone split into octave and tone by table keeps division out of the
// interrupt path.
const uint8_t semitone_octave[96] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5,
    5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
};
const uint8_t semitone_tone[96] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
};

uint8_t fm_write_frequency(uint16_t channel, int16_t n, uint16_t bend, uint8_t key) {
    int16_t pitch = static_cast<int16_t>(256 * n + bend_offset(bend));
    // Round to the nearest sixteenth of a semitone, a half rounding up.
    int16_t index = static_cast<int16_t>(static_cast<int16_t>(pitch + 8) >> 4);
    if (index < 0) index = 0;
    if (index > max_pitch_index) index = max_pitch_index;
    int16_t semitone = static_cast<int16_t>(index >> 4);
    int16_t step = static_cast<int16_t>(index & 15);
    uint16_t word = fnum_table[16 * semitone_tone[semitone] + step];
    int16_t block = static_cast<int16_t>(semitone_octave[semitone] - 1);
    if (static_cast<int16_t>(word) < 0) ++block; // the entry stands one block up
    if (block < 0) {
        // Octave 0 has no block below: the F-number is halved instead.
        block = 0;
        word = static_cast<uint16_t>(word >> 1);
    }
    uint16_t fnum = word & 0x3FF;
    fm_write(0xA0 + channel, fnum & 0xFF);
    uint8_t b0 = static_cast<uint8_t>((fnum >> 8) | (block << 2) | key);
    fm_write(0xB0 + channel, b0);
    return b0;
}

void fm_update_pitch(uint16_t voice) {
    voice_b0[voice] =
        fm_write_frequency(voice, voice_note[voice], voice_bend[voice], voice_key[voice]);
}

void fm_set_bend_range(uint16_t range) {
    if (range > 12) range = 12;
    if (range == 0) range = 1;
    bend_range = range;
}

void fm_set_bend(uint16_t voice, uint16_t bend) {
    // In rhythm mode the bass drum's channel still takes bend; the other
    // drums share channels and do not.
    bool accepted = rhythm_mode ? voice <= 6 : voice < melodic_voice_count;
    if (!accepted) return;
    if (bend > max_bend) bend = max_bend;
    voice_bend[voice] = bend;
    fm_update_pitch(voice);
}

void fm_note_on(uint16_t voice, int16_t note) {
    int16_t n = static_cast<int16_t>(note - 12);
    if (n < 0) n = 0;
    if (is_melodic_voice(voice)) {
        // No key-off first: a voice still keyed on glides to the new pitch
        // without a new attack.
        voice_note[voice] = static_cast<int8_t>(n);
        voice_key[voice] = key_on_bit;
        fm_update_pitch(voice);
        return;
    }
    if (!is_drum_voice(voice)) return;
    if (voice == 6) {
        voice_note[6] = static_cast<int8_t>(n);
        fm_update_pitch(6);
    } else if (voice == 8 && n != voice_note[8]) {
        // The snare drum and hi-hat share channel 7, tuned a fifth above
        // the tom-tom.
        voice_note[8] = static_cast<int8_t>(n);
        voice_note[7] = static_cast<int8_t>(n + 7);
        fm_update_pitch(8);
        fm_update_pitch(7);
    }
    // A bit already set is not cleared first, so that drum is not struck again.
    drum_bits = static_cast<uint8_t>(drum_bits | drum_bit[voice - 6]);
    fm_write_rhythm_register();
}

void fm_note_off(uint16_t voice) {
    if (is_melodic_voice(voice)) {
        voice_key[voice] = 0;
        voice_b0[voice] = static_cast<uint8_t>(voice_b0[voice] & ~key_on_bit);
        fm_write(0xB0 + voice, voice_b0[voice]);
        return;
    }
    if (!is_drum_voice(voice)) return;
    drum_bits = static_cast<uint8_t>(drum_bits & ~drum_bit[voice - 6]);
    fm_write_rhythm_register();
}
