// SPDX-License-Identifier: MIT
#include "ym3812/block.h"
#include "ym3812/operator_run.h"

#include "ym3812/rhythm.h"

namespace ym3812 {

void rhythm_block(Chip &chip, const Block &b) {
    Channel &bass_channel = chip.channel[6];
    OperatorRun bass_mod(chip.slot[slot_bass_modulator], b);
    OperatorRun hihat(chip.slot[slot_hihat], b);
    OperatorRun tom(chip.slot[slot_tom], b);
    OperatorRun bass_car(chip.slot[slot_bass_carrier], b);
    OperatorRun snare(chip.slot[slot_snare], b);
    OperatorRun cymbal(chip.slot[slot_cymbal], b);
    const unsigned fb = feedback(bass_channel);
    const bool bass_additive = additive(bass_channel);
    int32_t newest = bass_channel.feedback[0];
    int32_t previous = bass_channel.feedback[1];
    uint32_t noise = chip.noise;
    uint8_t cymbal_bits = chip.cymbal_bits;

    for (size_t i = 0; i < b.length; ++i) {
        const uint8_t *steps = envelope_step_table[b.steps[i]].data();
        int32_t kept = 0;
        int32_t on_time = 0;
        int32_t late = 0;

        // Bass drum modulator: feedback, never in the mix.
        const int32_t y_bass_mod = bass_mod.sound(
            bass_mod.own_phase() + static_cast<unsigned>(feedback_input(newest, previous, fb)),
            steps, kept);
        previous = newest;
        newest = y_bass_mod;

        // Hi-hat: sees the cymbal bits latched in the previous sample.
        const unsigned hihat_own = hihat.own_phase();
        int32_t y =
            hihat.sound(hihat_phase(hihat_own, cymbal_bits, noise_bit_hihat(noise)), steps, kept);
        on_time += 2 * (y & kept);

        y = tom.sound(tom.own_phase(), steps, kept);
        on_time += 2 * (y & kept);

        // The three carriers below reach the mix one sample late.
        y = bass_car.sound(bass_car.own_phase() +
                               (bass_additive ? 0u : static_cast<unsigned>(y_bass_mod)),
                           steps, kept);
        late += 2 * (y & kept);

        y = snare.sound(snare_phase(hihat_own, noise_bit_snare(noise)), steps, kept);
        late += 2 * (y & kept);

        cymbal_bits = cymbal_latch(cymbal.own_phase());
        y = cymbal.sound(cymbal_phase(hihat_own, cymbal_bits), steps, kept);
        late += 2 * (y & kept);

        b.on_time[i] += on_time;
        b.late[i + 1] += late;
        noise = noise_advance_sample(noise);
    }

    bass_channel.feedback[0] = static_cast<int16_t>(newest);
    bass_channel.feedback[1] = static_cast<int16_t>(previous);
    chip.noise = noise;
    chip.cymbal_bits = cymbal_bits;
    bass_mod.finish();
    hihat.finish();
    tom.finish();
    bass_car.finish();
    snare.finish();
    cymbal.finish();
}

} // namespace ym3812
