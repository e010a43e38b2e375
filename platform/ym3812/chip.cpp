// Reset, register writes and the caches they refresh, and the status byte.
#include "ym3812/chip.h"

#include "ym3812/envelope.h"
#include "ym3812/operator.h"
#include "ym3812/phase.h"
#include "ym3812/registers.h"
#include "ym3812/rhythm.h"

namespace ym3812 {

namespace {

// The drum key bit of register BD that keys a slot in rhythm mode, or 0.
constexpr uint8_t drum_key_of_slot(int slot) {
    switch (slot) {
    case slot_bass_modulator:
    case slot_bass_carrier: return drum_bass;
    case slot_hihat: return drum_hihat;
    case slot_tom: return drum_tom;
    case slot_snare: return drum_snare;
    case slot_cymbal: return drum_cymbal;
    default: return 0;
    }
}

// Recomputes everything of a slot that derives from registers.
void refresh_slot(Chip &chip, int s) {
    Operator &op = chip.slot[s];
    const Channel &ch = chip.channel[channel_of_slot(s)];
    const unsigned fnum = fnumber(ch);
    const unsigned blk = block(ch);

    op.key = key_on(ch) || (rhythm_mode(chip) && (chip.reg_bd & drum_key_of_slot(s)));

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

    op.level_offset = static_cast<uint16_t>(4 * total_level(op) + key_scale_level_attenuation(fnum, blk, key_scale_level(op)));

    for (unsigned v = 0; v < 8; ++v) {
        int offset = vibrato_enabled(op) ? vibrato_offset(v, fnum, vibrato_deep(chip)) : 0;
        op.increment[v] = phase_increment(static_cast<unsigned>(static_cast<int>(fnum) + offset), blk, multiplier(op));
    }
}

void refresh_channel(Chip &chip, int c) {
    refresh_slot(chip, modulator_slot(c));
    refresh_slot(chip, carrier_slot(c));
}

void refresh_all(Chip &chip) {
    for (int s = 0; s < slot_count; ++s) refresh_slot(chip, s);
}

void write_timer(Chip &chip, uint8_t reg, uint8_t value) {
    timers_advance_to(chip.timers, chip.sample);
    const bool was_running = timer1_running(chip.timers);
    timers_write(chip.timers, reg, value);
    // In composite sine mode, starting timer 1 keys every operator once.
    if (composite_sine_mode(chip) && timer1_running(chip.timers) && !was_running) chip.csm_key_pulse = true;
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
    case 0x2: case 0x3: case 0x4: case 0x5: case 0x6: case 0x7: case 0x8: case 0x9:
    case 0xE: case 0xF: {
        const int s = slot_of_offset(reg & 0x1F);
        if (s < 0) return;
        Operator &op = chip.slot[s];
        switch (reg & 0xE0) {
        case 0x20: op.reg_20 = value; break;
        case 0x40: op.reg_40 = value; break;
        case 0x60: op.reg_60 = value; break;
        case 0x80: op.reg_80 = value; break;
        default:
            // The chip drops waveform writes made while wave select is
            // disabled; enabling it later does not bring them back.
            if (wave_select_enabled(chip)) op.reg_e0 = value;
            return;
        }
        refresh_slot(chip, s);
        return;
    }
    case 0xA: case 0xB: case 0xC: {
        if (reg == 0xBD) {
            chip.reg_bd = value;
            refresh_all(chip); // drum keys, vibrato depth
            return;
        }
        const int c = channel_of_nibble(reg & 0x0F);
        if (c < 0) return;
        Channel &ch = chip.channel[c];
        if (group == 0xA)
            ch.reg_a0 = value;
        else if (group == 0xB)
            ch.reg_b0 = value;
        else
            ch.reg_c0 = value;
        refresh_channel(chip, c);
        return;
    }
    default: return; // 0x10-0x1F and 0xD0-0xDF select nothing
    }
}

uint8_t chip_status(const Chip &chip) { return timers_status(chip.timers); }

} // namespace ym3812
