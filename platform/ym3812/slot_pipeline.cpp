// SPDX-License-Identifier: MIT
#include "ym3812/slot_pipeline.h"

#include "ym3812/envelope.h"
#include "ym3812/operator.h"
#include "ym3812/output.h"
#include "ym3812/phase.h"
#include "ym3812/registers.h"
#include "ym3812/rhythm.h"
#include "ym3812/waiting_writes.h"

namespace ym3812 {

namespace {

// Whether timer 1 overflows on its tick at the end of the next sample (it
// ticks on every 4th sample).
bool timer1_overflows_after_next_sample(const Chip &chip) {
    const Timers &t = chip.timers;
    return timer1_running(t) && (chip.sample + 1) % 4 == 0 && t.counter[0] == 255;
}

} // namespace

bool slot_pipeline_needed(const Chip &chip) {
    if (chip.csm_key_pulse || (composite_sine_mode(chip) && timer1_running(chip.timers)))
        return true;
    // A key that does not agree with the envelope state is an event due now.
    for (const Operator &op : chip.slot)
        if (op.key != (op.state != EnvelopeState::release)) return true;
    return false;
}

int16_t slot_pipeline_sample(Chip &chip) {
    const uint64_t n = chip.sample;
    const bool rhythm = rhythm_mode(chip);
    const unsigned vibrato = vibrato_position(n);
    const unsigned tremolo = tremolo_attenuation(tremolo_value(n), tremolo_deep(chip));
    const uint8_t *steps = envelope_step_table[envelope_clock_row(chip.envelope_clock)].data();
    const bool csm_keys = chip.csm_key_pulse;

    bool csm_pulse_next = false;
    if (composite_sine_mode(chip)) {
        timers_advance_to(chip.timers, n);
        csm_pulse_next = timer1_overflows_after_next_sample(chip);
    }

    int32_t output[slot_count] = {};
    unsigned hihat_own_phase = 0;
    int32_t on_time = 0;
    int32_t late = 0;

    for (int s = 0; s < slot_count; ++s) {
        Operator &op = chip.slot[s];
        Channel &ch = chip.channel[channel_of_slot(s)];
        const bool carrier = is_carrier(s);

        // Key state and envelope: the attenuation comes from the level
        // before this sample's update.
        const bool key = op.key || csm_keys;
        const bool key_on_event = key && op.state == EnvelopeState::release;
        const unsigned total =
            total_attenuation(op.level, op.level_offset + (tremolo_enabled(op) ? tremolo : 0));
        const bool muted = envelope_update(op, key, key_on_event, steps);

        // Phase: this sample uses the index before the update; a key-on
        // restarts the accumulator from 0.
        const unsigned own_phase = op.phase >> phase_index_shift;
        if (key_on_event) op.phase = 0;
        op.phase = (op.phase + op.increment[vibrato]) & phase_mask;

        // The noise bit this slot reads, then the register's step for the slot.
        const unsigned noise = noise_output(chip.noise);
        chip.noise = noise_step(chip.noise);

        // Phase input: the slot's own phase or a drum's, plus modulation.
        unsigned phase = own_phase;
        bool feedback_slot = !carrier;
        if (s == slot_hihat) hihat_own_phase = own_phase;
        if (rhythm) {
            if (s == slot_hihat) {
                phase = hihat_phase(own_phase, chip.cymbal_bits, noise);
                feedback_slot = false;
            } else if (s == slot_tom) {
                feedback_slot = false;
            } else if (s == slot_snare) {
                phase = snare_phase(hihat_own_phase, noise);
            } else if (s == slot_cymbal) {
                chip.cymbal_bits = cymbal_latch(own_phase);
                phase = cymbal_phase(hihat_own_phase, chip.cymbal_bits);
            }
        }
        const bool drum_carrier = rhythm && (s == slot_snare || s == slot_cymbal);
        int32_t modulation = 0;
        if (feedback_slot)
            modulation = feedback_input(ch.feedback[0], ch.feedback[1], feedback(ch));
        else if (carrier && !drum_carrier && !additive(ch))
            modulation = output[s - 3];

        const int32_t y =
            waveform_output(waveform(op), phase + static_cast<unsigned>(modulation), total);
        output[s] = y;
        if (feedback_slot) {
            ch.feedback[1] = ch.feedback[0];
            ch.feedback[0] = static_cast<int16_t>(y);
        }

        // Contribution to the mix.
        int32_t contribution = 0;
        if (rhythm && s >= slot_bass_modulator)
            contribution = s == slot_bass_modulator ? 0 : 2 * y;
        else if (carrier || additive(ch))
            contribution = y;
        if (muted) contribution = 0;
        if (s >= first_late_slot)
            late += contribution;
        else
            on_time += contribution;
    }

    // The carriers of channels 6-8 reach the sum one sample late.
    const int16_t mix = clip_mix(on_time + chip.late_mix);
    chip.late_mix = late;

    envelope_clock_advance(chip.envelope_clock);
    chip.csm_key_pulse = csm_pulse_next;
    chip.sample = n + 1;
    if (writes_waiting(chip)) take_waiting_writes(chip);
    return mix;
}

void chip_render_mix_by_slot(Chip &chip, int16_t *out, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out[i] = slot_pipeline_sample(chip);
    timers_advance_to(chip.timers, chip.sample);
}

} // namespace ym3812
