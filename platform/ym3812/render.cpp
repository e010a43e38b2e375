// The render loop: samples with key events go through the slot pipeline one
// at a time, everything else in blocks, channel by channel; then the mix is
// clipped and, for chip_render, sent through the DAC.
#include "ym3812/block.h"
#include "ym3812/envelope.h"
#include "ym3812/operator.h"
#include "ym3812/output.h"
#include "ym3812/phase.h"
#include "ym3812/registers.h"
#include "ym3812/rhythm.h"
#include "ym3812/slot_pipeline.h"
#include "ym3812/waiting_writes.h"

namespace ym3812 {

namespace {

// Samples from `sample` up to the next change of either LFO, at most block_max.
size_t block_length(uint64_t sample, size_t wanted) {
    uint64_t end = sample + (wanted < block_max ? wanted : block_max);
    uint64_t vibrato_change = (sample / vibrato_step_samples + 1) * vibrato_step_samples;
    uint64_t tremolo_change = next_tremolo_change(sample);
    if (vibrato_change < end) end = vibrato_change;
    if (tremolo_change < end) end = tremolo_change;
    return static_cast<size_t>(end - sample);
}

void render_block(Chip &chip, int16_t *out, size_t length, bool through_dac) {
    int32_t on_time[block_max] = {};
    int32_t late[block_max + 1] = {};
    late[0] = chip.late_mix;

    Block b;
    b.length = length;
    b.vibrato = vibrato_position(chip.sample);
    b.tremolo = tremolo_attenuation(tremolo_value(chip.sample), tremolo_deep(chip));
    b.on_time = on_time;
    b.late = late;
    for (size_t i = 0; i < length; ++i) {
        b.steps[i] = static_cast<uint8_t>(envelope_clock_row(chip.envelope_clock));
        envelope_clock_advance(chip.envelope_clock);
    }

    const bool rhythm = rhythm_mode(chip);
    const int melodic = rhythm ? 6 : channel_count;
    channels_block(chip, melodic, b);
    if (rhythm) {
        rhythm_block(chip, b);
    } else {
        uint32_t noise = chip.noise;
        for (size_t i = 0; i < length; ++i) noise = noise_advance_sample(noise);
        chip.noise = noise;
    }

    if (through_dac)
        for (size_t i = 0; i < length; ++i) out[i] = dac_output(clip_mix(on_time[i] + late[i]));
    else
        for (size_t i = 0; i < length; ++i) out[i] = clip_mix(on_time[i] + late[i]);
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
        const size_t length = block_length(chip.sample, writes_waiting(chip) ? 1 : count);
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
