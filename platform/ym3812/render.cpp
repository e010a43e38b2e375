// SPDX-License-Identifier: MIT
// The render loop: samples with key events go through the slot pipeline one
// at a time, everything else in blocks, channel by channel; then the mix is
// clipped and, for chip_render, sent through the DAC.
#include <algorithm>

#include "ym3812/block.h"
#include "ym3812/envelope.h"
#include "ym3812/operator.h"
#include "ym3812/operator_run.h"
#include "ym3812/output.h"
#include "ym3812/phase.h"
#include "ym3812/registers.h"
#include "ym3812/rhythm.h"
#include "ym3812/slot_pipeline.h"
#include "ym3812/waiting_writes.h"

namespace ym3812 {

namespace {

// Samples from `sample` up to the next change of an LFO that some operator
// follows, at most block_max: vibrato moves the phase of every operator that
// has it, tremolo's attenuation the output of those that sound.
size_t block_length(const Chip &chip, size_t wanted) {
    const uint64_t sample = chip.sample;
    uint64_t end = sample + (wanted < block_max ? wanted : block_max);
    bool vibrato = false, tremolo = false;
    for (const Operator &op : chip.slot) {
        vibrato |= vibrato_enabled(op);
        tremolo |= tremolo_enabled(op) && !muted_at(op);
    }
    if (vibrato) end = std::min(end, (sample / vibrato_step_samples + 1) * vibrato_step_samples);
    if (tremolo) end = next_tremolo_attenuation_change(sample, tremolo_deep(chip), end);
    return static_cast<size_t>(end - sample);
}

// The envelope clock's rows through a block, and the rates they step. The
// clock latches and steps after each sample of toggle 1, so the samples pair
// up: toggle 0 and then toggle 1 on the same latched bits. Where the counter
// does not wrap, the pairs' rows come from the counter's low bits by table.
void envelope_rows(EnvelopeClock &clock, Block &b) {
    uint64_t stepping = 0;
    auto row = [&](size_t i, unsigned toggle) {
        const unsigned r = envelope_row(toggle, clock.shift, clock.low);
        b.steps[i] = static_cast<uint8_t>(r);
        stepping |= envelope_stepping_rates[r];
    };
    size_t i = 0;
    if (clock.toggle && b.length > 0) {
        row(i++, 1);
        envelope_clock_advance(clock);
    }
    const uint32_t pairs = static_cast<uint32_t>((b.length - i) / 2);
    if (clock.carry == 0 && clock.counter + pairs < (1u << envelope_counter_bits)) {
        unsigned r = envelope_row(0, clock.shift, clock.low);
        uint32_t counter = clock.counter;
        for (const size_t end = i + 2 * size_t{pairs}; i < end; i += 2) {
            b.steps[i] = static_cast<uint8_t>(r);
            b.steps[i + 1] = static_cast<uint8_t>(r + envelope_toggle_rows);
            stepping |= envelope_pair_stepping_rates[r];
            r = envelope_latched_row[counter++ & envelope_latched_row_mask];
        }
        clock.shift = static_cast<uint8_t>(r / 4);
        clock.low = static_cast<uint8_t>(r % 4);
        clock.counter = counter;
    }
    for (; i + 2 <= b.length; i += 2) {
        row(i, 0);
        row(i + 1, 1);
        clock.toggle = 1;
        envelope_clock_advance(clock);
    }
    if (i < b.length) {
        row(i, 0);
        clock.toggle = 1;
    }
    b.stepping_rates = stepping;
}

void render_block(Chip &chip, int16_t *out, size_t length, bool through_dac) {
    int32_t on_time[block_max];
    int32_t late[block_max + 1];
    std::fill_n(on_time, length, 0);
    std::fill_n(late, length + 1, 0);
    late[0] = chip.late_mix;

    Block b;
    b.length = length;
    b.vibrato = vibrato_position(chip.sample);
    b.tremolo = tremolo_attenuation(tremolo_value(chip.sample), tremolo_deep(chip));
    b.on_time = on_time;
    b.late = late;
    const bool rhythm = rhythm_mode(chip);
    const int melodic = rhythm ? 6 : channel_count;
    // The envelope clock's row of each sample. Where no level can move in
    // the block, every operator reads only the step of rate 0, which is 0 in
    // every row: the first sample's row stands for all, and the clock skips
    // ahead.
    // Each slot's envelope run, which the channels and drums take up.
    bool moving = false;
    for (int s = 0; s < slot_count; ++s) {
        const Operator &op = chip.slot[s];
        b.runs[s] = envelope_run(op, op.level);
        moving |= !envelope_holds(b.runs[s], op.level);
    }
    EnvelopeClock clock = chip.envelope_clock; // a local: the row stores may alias the chip
    if (moving) {
        envelope_rows(clock, b);
    } else {
        std::fill_n(b.steps, length, static_cast<uint8_t>(envelope_clock_row(clock)));
        envelope_clock_advance_by(clock, length);
    }
    chip.envelope_clock = clock;

    channels_block(chip, melodic, b);
    if (rhythm) {
        rhythm_block(chip, b);
    } else {
        chip.noise = noise_advance_samples(chip.noise, length);
    }

    for (size_t i = 0; i < length; ++i)
        out[i] = clip_mix(on_time[i] + late[i]);
    if (through_dac)
        for (size_t i = 0; i < length; ++i)
            out[i] = dac_output(out[i]);
    chip.late_mix = late[length];
    chip.sample += length;
    if (writes_waiting(chip)) take_waiting_writes(chip);
}

void render(Chip &chip, int16_t *out, size_t count, bool through_dac) {
    while (count > 0) {
        if (slot_pipeline_needed(chip)) {
            const int16_t mix = slot_pipeline_sample(chip);
            *out++ = through_dac ? dac_output(mix) : mix;
            --count;
            continue;
        }
        // Writes waiting for the end of the next sample end the block there.
        const size_t length = block_length(chip, writes_waiting(chip) ? 1 : count);
        render_block(chip, out, length, through_dac);
        out += length;
        count -= length;
    }
    timers_advance_to(chip.timers, chip.sample);
}

} // namespace

void chip_render_mix(Chip &chip, int16_t *out, size_t count) { render(chip, out, count, false); }

void chip_render(Chip &chip, int16_t *out, size_t count) { render(chip, out, count, true); }

} // namespace ym3812
