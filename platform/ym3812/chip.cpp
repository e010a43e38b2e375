// SPDX-License-Identifier: MIT
// Reset, register writes and the caches they refresh, the writes that wait
// for the next sample boundary, and the status byte.
#include "ym3812/chip.h"

#include <bit>

#include "ym3812/envelope.h"
#include "ym3812/operator.h"
#include "ym3812/phase.h"
#include "ym3812/registers.h"
#include "ym3812/rhythm.h"
#include "ym3812/waiting_writes.h"

namespace ym3812 {

namespace {

// The drum key bit of register BD that keys a slot in rhythm mode, or 0.
constexpr uint8_t drum_key_of_slot(int slot) {
    switch (slot) {
    case slot_bass_modulator:
    case slot_bass_carrier:
        return drum_bass;
    case slot_hihat:
        return drum_hihat;
    case slot_tom:
        return drum_tom;
    case slot_snare:
        return drum_snare;
    case slot_cymbal:
        return drum_cymbal;
    default:
        return 0;
    }
}

// Recomputes everything of a slot that derives from registers.
void refresh_slot(Chip &chip, int s) {
    Operator &op = chip.slot[s];
    const unsigned fnum = fnumber(op);
    const unsigned blk = block(op);

    op.key = key_on(op) || (rhythm_mode(chip) && (chip.reg_bd & drum_key_of_slot(s)));

    unsigned ks = key_scale_value(fnum, blk, note_select(chip));
    if (!key_scale_rate(op)) ks >>= 2;
    const uint8_t attack = envelope_rate(attack_rate(op), ks);
    op.instant_attack = attack >= rate_instant;
    // An instant attack does not move the level except at its key-on.
    rate_of(op, EnvelopeState::attack) = op.instant_attack ? 0 : attack;
    rate_of(op, EnvelopeState::decay) = envelope_rate(decay_rate(op), ks);
    // A sustaining operator holds its sustain; otherwise it falls at the release rate.
    rate_of(op, EnvelopeState::sustain) = sustaining(op) ? 0 : envelope_rate(release_rate(op), ks);
    rate_of(op, EnvelopeState::release) = envelope_rate(release_rate(op), ks);

    op.level_offset = static_cast<uint16_t>(
        4 * total_level(op) + key_scale_level_attenuation(fnum, blk, key_scale_level(op)));

    for (unsigned v = 0; v < 8; ++v) {
        int offset = vibrato_enabled(op) ? vibrato_offset(v, fnum, vibrato_deep(chip)) : 0;
        op.increment[v] = phase_increment(static_cast<unsigned>(static_cast<int>(fnum) + offset),
                                          blk, multiplier(op));
    }
}

void refresh_all(Chip &chip) {
    for (int s = 0; s < slot_count; ++s)
        refresh_slot(chip, s);
}

void write_timer(Chip &chip, uint8_t reg, uint8_t value) {
    timers_advance_to(chip.timers, chip.sample);
    const bool was_running = timer1_running(chip.timers);
    timers_write(chip.timers, reg, value);
    // In composite sine mode, starting timer 1 keys every operator once.
    if (composite_sine_mode(chip) && timer1_running(chip.timers) && !was_running)
        chip.csm_key_pulse = true;
}

void wait_for_next_sample(Chip &chip, uint8_t reg, uint8_t value) {
    chip.pending.waiting[reg >> 6] |= uint64_t{1} << (reg & 63);
    chip.pending.value[reg] = value;
}

// A write to 20-95 or E0-F5 as it reaches its slot.
void take_operator_register(Chip &chip, uint8_t reg, uint8_t value) {
    const int s = slot_of_offset(reg & 0x1F);
    Operator &op = chip.slot[s];
    switch (reg & 0xE0) {
    case 0x20:
        op.reg_20 = value;
        break;
    case 0x40:
        op.reg_40 = value;
        break;
    case 0x60:
        op.reg_60 = value;
        break;
    case 0x80:
        op.reg_80 = value;
        break;
    default:
        op.reg_e0 = value;
        break;
    }
    refresh_slot(chip, s);
}

// A0-A8 or B0-B8 as one slot takes it.
void take_channel_register(Chip &chip, int s, uint8_t reg, uint8_t value) {
    Operator &op = chip.slot[s];
    if ((reg & 0xF0) == 0xA0)
        op.reg_a0 = value;
    else
        op.reg_b0 = value;
    refresh_slot(chip, s);
}

// A write that waited for the sample boundary. Of the channel registers,
// A0-A2 and B0-B2 wait only for the modulators; the aliases x9-xB for both
// slots of their channel.
void take_waiting_write(Chip &chip, uint8_t reg, uint8_t value) {
    const unsigned group = reg & 0xF0;
    if (group != 0xA0 && group != 0xB0 && group != 0xC0) {
        take_operator_register(chip, reg, value);
        return;
    }
    const unsigned nibble = reg & 0x0F;
    const int c = channel_of_nibble(nibble);
    if (group == 0xC0) {
        chip.channel[c].reg_c0 = value;
        return;
    }
    take_channel_register(chip, modulator_slot(c), reg, value);
    if (late_alias(nibble)) take_channel_register(chip, carrier_slot(c), reg, value);
}

void write_operator_register(Chip &chip, uint8_t reg, uint8_t value) {
    if (slot_of_offset(reg & 0x1F) < 0) return;
    // The chip drops waveform writes made while wave select is disabled;
    // enabling it later does not bring them back.
    if ((reg & 0xE0) == 0xE0 && !wave_select_enabled(chip)) return;
    wait_for_next_sample(chip, reg, value);
}

void write_channel_register(Chip &chip, uint8_t reg, uint8_t value) {
    const unsigned nibble = reg & 0x0F;
    const int c = channel_of_nibble(nibble);
    if (c < 0) return;
    if (late_alias(nibble)) {
        wait_for_next_sample(chip, reg, value);
        return;
    }
    const uint8_t own = static_cast<uint8_t>((reg & 0xF0) | c); // xE and xF act as x0 and x1
    if ((reg & 0xF0) == 0xC0) {
        // Feedback and connection act where the modulator is: on channels
        // 3-8 both at once, the feedback bits too (the die takes a feedback
        // change in mid-note so).
        if (modulator_lags(c))
            wait_for_next_sample(chip, own, value);
        else
            chip.channel[c].reg_c0 = value;
        return;
    }
    take_channel_register(chip, carrier_slot(c), own, value);
    if (modulator_lags(c))
        wait_for_next_sample(chip, own, value);
    else
        take_channel_register(chip, modulator_slot(c), own, value);
}

} // namespace

void chip_reset(Chip &chip) {
    chip = Chip{};
    chip.noise = noise_seed;
    timers_reset(chip.timers);
    refresh_all(chip);
}

void chip_write(Chip &chip, uint8_t reg, uint8_t value) {
    const unsigned group = reg >> 4;
    switch (group) {
    case 0x0:
        if (reg == 0x01)
            chip.reg_01 = value;
        else if (reg >= 0x02 && reg <= 0x04)
            write_timer(chip, reg, value);
        else if (reg == 0x08) {
            chip.reg_08 = value;
            refresh_all(chip); // note select moves every key-scale value
        }
        return;
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7:
    case 0x8:
    case 0x9:
    case 0xE:
    case 0xF:
        write_operator_register(chip, reg, value);
        return;
    case 0xA:
    case 0xB:
    case 0xC:
        if (reg == 0xBD) {
            chip.reg_bd = value;
            refresh_all(chip); // drum keys, vibrato depth
            return;
        }
        write_channel_register(chip, reg, value);
        return;
    default:
        return; // 0x10-0x1F and 0xD0-0xDF select nothing
    }
}

bool writes_waiting(const Chip &chip) {
    const uint64_t *w = chip.pending.waiting;
    return (w[0] | w[1] | w[2] | w[3]) != 0;
}

void take_waiting_writes(Chip &chip) {
    for (unsigned word = 0; word < 4; ++word) {
        uint64_t bits = chip.pending.waiting[word];
        chip.pending.waiting[word] = 0;
        while (bits) {
            const unsigned reg = 64 * word + static_cast<unsigned>(std::countr_zero(bits));
            bits &= bits - 1;
            take_waiting_write(chip, static_cast<uint8_t>(reg), chip.pending.value[reg]);
            chip.pending.value[reg] = 0;
        }
    }
}

uint8_t chip_status(const Chip &chip) { return timers_status(chip.timers); }

} // namespace ym3812
