#include "ym3812/block.h"

#include "ym3812/envelope.h"
#include "ym3812/operator.h"
#include "ym3812/phase.h"
#include "ym3812/registers.h"

namespace ym3812 {

namespace {

// A muted operator stays muted until its next key-on, and outputs 0 or -1.
bool muted_for_block(const Operator &op) { return op.state != EnvelopeState::attack && op.level >= level_mute; }

// Both operators sound, or the modulator only feeds its carrier: the full loop.
template <bool Additive>
void two_operators(Chip &chip, int c, const Block &b, int32_t *carrier_out) {
    Channel &ch = chip.channel[c];
    Operator mod = chip.slot[modulator_slot(c)];
    Operator car = chip.slot[carrier_slot(c)];
    const uint16_t *mod_wave = wave_table[waveform(mod)].data();
    const uint16_t *car_wave = wave_table[waveform(car)].data();
    const uint32_t mod_increment = mod.increment[b.vibrato];
    const uint32_t car_increment = car.increment[b.vibrato];
    const unsigned mod_offsets = mod.level_offset + (tremolo_enabled(mod) ? b.tremolo : 0);
    const unsigned car_offsets = car.level_offset + (tremolo_enabled(car) ? b.tremolo : 0);
    // Feedback: (newest + previous) >> (9 - FB), masked away for FB = 0.
    const unsigned fb = feedback(ch);
    const unsigned fb_shift = 9 - fb;
    const int32_t fb_mask = fb ? -1 : 0;
    int32_t newest = ch.feedback[0];
    int32_t previous = ch.feedback[1];
    int32_t *on_time = b.on_time;

    for (size_t i = 0; i < b.length; ++i) {
        const uint8_t *steps = envelope_step_table[b.steps[i]].data();

        const unsigned mod_total = total_attenuation(mod.level, mod_offsets);
        const int32_t fb_input = ((newest + previous) >> fb_shift) & fb_mask;
        const int32_t y_mod = operator_output(mod_wave, (mod.phase >> phase_index_shift) + static_cast<unsigned>(fb_input), mod_total);
        previous = newest;
        newest = y_mod;
        mod.phase = (mod.phase + mod_increment) & phase_mask;
        const bool mod_muted = envelope_update(mod, mod.key, false, steps);

        const unsigned car_total = total_attenuation(car.level, car_offsets);
        const unsigned car_phase = (car.phase >> phase_index_shift) + (Additive ? 0u : static_cast<unsigned>(y_mod));
        const int32_t y_car = operator_output(car_wave, car_phase, car_total);
        car.phase = (car.phase + car_increment) & phase_mask;
        const bool car_muted = envelope_update(car, car.key, false, steps);

        carrier_out[i] += car_muted ? 0 : y_car;
        if (Additive) on_time[i] += mod_muted ? 0 : y_mod;
    }

    ch.feedback[0] = static_cast<int16_t>(newest);
    ch.feedback[1] = static_cast<int16_t>(previous);
    chip.slot[modulator_slot(c)] = mod;
    chip.slot[carrier_slot(c)] = car;
}

// A channel with nothing to hear: both operators muted, or the carrier muted
// with the modulator feeding only it. The phases run on, and the modulator
// keeps its feedback history, which it will use after the next key-on.
void silent_channel(Chip &chip, int c, const Block &b) {
    Channel &ch = chip.channel[c];
    Operator &mod = chip.slot[modulator_slot(c)];
    Operator &car = chip.slot[carrier_slot(c)];
    const uint32_t n = static_cast<uint32_t>(b.length);
    const uint8_t *any_steps = envelope_step_table[b.steps[0]].data();
    car.phase = (car.phase + n * car.increment[b.vibrato]) & phase_mask;
    envelope_update(car, car.key, false, any_steps); // muted: level 511 from now on

    if (!muted_for_block(mod)) {
        // The modulator still sounds for its own feedback: run it alone.
        Operator m = mod;
        const uint16_t *wave = wave_table[waveform(m)].data();
        const uint32_t increment = m.increment[b.vibrato];
        const unsigned offsets = m.level_offset + (tremolo_enabled(m) ? b.tremolo : 0);
        const unsigned fb = feedback(ch);
        int32_t newest = ch.feedback[0];
        int32_t previous = ch.feedback[1];
        for (size_t i = 0; i < b.length; ++i) {
            const unsigned total = total_attenuation(m.level, offsets);
            const int32_t y = operator_output(wave, (m.phase >> phase_index_shift) + static_cast<unsigned>(feedback_input(newest, previous, fb)), total);
            previous = newest;
            newest = y;
            m.phase = (m.phase + increment) & phase_mask;
            envelope_update(m, m.key, false, envelope_step_table[b.steps[i]].data());
        }
        ch.feedback[0] = static_cast<int16_t>(newest);
        ch.feedback[1] = static_cast<int16_t>(previous);
        mod = m;
        return;
    }

    envelope_update(mod, mod.key, false, any_steps);
    const uint32_t increment = mod.increment[b.vibrato];
    if (waveform(mod) != 0) {
        // Only the sine's negative half gives -1 at full attenuation.
        mod.phase = (mod.phase + n * increment) & phase_mask;
        ch.feedback[0] = ch.feedback[1] = 0;
        return;
    }
    const unsigned fb = feedback(ch);
    int32_t newest = ch.feedback[0];
    int32_t previous = ch.feedback[1];
    uint32_t phase = mod.phase;
    for (size_t i = 0; i < b.length; ++i) {
        const unsigned p = (phase >> phase_index_shift) + static_cast<unsigned>(feedback_input(newest, previous, fb));
        previous = newest;
        newest = (p & 0x200) ? -1 : 0;
        phase = (phase + increment) & phase_mask;
    }
    mod.phase = phase;
    ch.feedback[0] = static_cast<int16_t>(newest);
    ch.feedback[1] = static_cast<int16_t>(previous);
}

} // namespace

void channel_block(Chip &chip, int c, const Block &b) {
    const Operator &mod = chip.slot[modulator_slot(c)];
    const Operator &car = chip.slot[carrier_slot(c)];
    const bool add = additive(chip.channel[c]);
    if (muted_for_block(car) && (!add || muted_for_block(mod))) {
        silent_channel(chip, c, b);
        return;
    }
    // The carriers of channels 6-8 reach the mix one sample late.
    int32_t *carrier_out = c >= 6 ? b.late + 1 : b.on_time;
    if (add)
        two_operators<true>(chip, c, b, carrier_out);
    else
        two_operators<false>(chip, c, b, carrier_out);
}

} // namespace ym3812
