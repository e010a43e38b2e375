#include "ym3812/block.h"

#include "ym3812/envelope.h"
#include "ym3812/operator.h"
#include "ym3812/phase.h"
#include "ym3812/registers.h"
#include "ym3812/rhythm.h"

namespace ym3812 {

namespace {

// One drum operator through one sample: its output at `phase`, with the
// phase accumulator and the envelope stepped. Sets `muted`.
struct Drum {
    Operator op;
    const uint16_t *wave;
    uint32_t increment;
    unsigned offsets;

    Drum(const Operator &o, const Block &b)
        : op(o), wave(wave_table[waveform(o)].data()), increment(o.increment[b.vibrato]),
          offsets(o.level_offset + (tremolo_enabled(o) ? b.tremolo : 0)) {}

    unsigned own_phase() const { return op.phase >> phase_index_shift; }

    // Output at `phase`, then the phase and envelope step; muted outputs count 0.
    int32_t sound(unsigned phase, const uint8_t *steps, bool &muted) {
        const int32_t y = operator_output(wave, phase, total_attenuation(op.level, offsets));
        op.phase = (op.phase + increment) & phase_mask;
        muted = envelope_update(op, op.key, false, steps);
        return y;
    }
};

} // namespace

void rhythm_block(Chip &chip, const Block &b) {
    Channel &bass_channel = chip.channel[6];
    Drum bass_mod(chip.slot[slot_bass_modulator], b);
    Drum hihat(chip.slot[slot_hihat], b);
    Drum tom(chip.slot[slot_tom], b);
    Drum bass_car(chip.slot[slot_bass_carrier], b);
    Drum snare(chip.slot[slot_snare], b);
    Drum cymbal(chip.slot[slot_cymbal], b);
    const unsigned fb = feedback(bass_channel);
    const bool bass_additive = additive(bass_channel);
    int32_t newest = bass_channel.feedback[0];
    int32_t previous = bass_channel.feedback[1];
    uint32_t noise = chip.noise;
    uint8_t cymbal_bits = chip.cymbal_bits;

    for (size_t i = 0; i < b.length; ++i) {
        const uint8_t *steps = envelope_step_table[b.steps[i]].data();
        bool muted = false;
        int32_t on_time = 0;
        int32_t late = 0;

        // Bass drum modulator: feedback, never in the mix.
        const int32_t y_bass_mod = bass_mod.sound(bass_mod.own_phase() + static_cast<unsigned>(feedback_input(newest, previous, fb)), steps, muted);
        previous = newest;
        newest = y_bass_mod;

        // Hi-hat: sees the cymbal bits latched in the previous sample.
        const unsigned hihat_own = hihat.own_phase();
        int32_t y = hihat.sound(hihat_phase(hihat_own, cymbal_bits, noise_bit_hihat(noise)), steps, muted);
        if (!muted) on_time += 2 * y;

        y = tom.sound(tom.own_phase(), steps, muted);
        if (!muted) on_time += 2 * y;

        // The three carriers below reach the mix one sample late.
        y = bass_car.sound(bass_car.own_phase() + (bass_additive ? 0u : static_cast<unsigned>(y_bass_mod)), steps, muted);
        if (!muted) late += 2 * y;

        y = snare.sound(snare_phase(hihat_own, noise_bit_snare(noise)), steps, muted);
        if (!muted) late += 2 * y;

        cymbal_bits = cymbal_latch(cymbal.own_phase());
        y = cymbal.sound(cymbal_phase(hihat_own, cymbal_bits), steps, muted);
        if (!muted) late += 2 * y;

        b.on_time[i] += on_time;
        b.late[i + 1] += late;
        noise = noise_advance_sample(noise);
    }

    bass_channel.feedback[0] = static_cast<int16_t>(newest);
    bass_channel.feedback[1] = static_cast<int16_t>(previous);
    chip.noise = noise;
    chip.cymbal_bits = cymbal_bits;
    chip.slot[slot_bass_modulator] = bass_mod.op;
    chip.slot[slot_hihat] = hihat.op;
    chip.slot[slot_tom] = tom.op;
    chip.slot[slot_bass_carrier] = bass_car.op;
    chip.slot[slot_snare] = snare.op;
    chip.slot[slot_cymbal] = cymbal.op;
}

} // namespace ym3812
