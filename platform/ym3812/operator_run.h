// SPDX-License-Identifier: MIT
// One operator through a block of samples, with its state held in locals.
//
// Within a block no key event happens, so most samples only add the step of
// the current rate to the level: a decay below its sustain level, a sustain
// or a release above the mute level, a held attack or sustain at rate 0, a
// muted operator settled at 511 (which outputs 0 or -1 and counts 0). Only
// the samples around a change of state take the full envelope update.
#pragma once

#include <cstdint>

#include "ym3812/block.h"
#include "ym3812/envelope.h"
#include "ym3812/operator.h"
#include "ym3812/phase.h"
#include "ym3812/registers.h"

namespace ym3812 {

// The full envelope update of one sample, for the samples around a change of
// state: the operator's new level, how it runs on, and whether it is muted.
struct EnvelopeTurn {
    unsigned level;
    EnvelopeRun run;
    bool muted;
};

[[gnu::noinline]] inline EnvelopeTurn envelope_turn(Operator &op, unsigned level,
                                                    const uint8_t *steps) {
    op.level = static_cast<uint16_t>(level);
    const bool muted = envelope_update(op, op.key, false, steps);
    return {op.level, envelope_run(op, op.level), muted};
}

// Whether an operator's level stays where it is through a block, by its
// envelope run `run` at `level`: rate 0 and no change of state due.
inline bool envelope_holds(const EnvelopeRun &run, unsigned level) {
    return run.rate == 0 && level < run.plain_below;
}

// Whether an operator's level stays where it is through a block whose
// samples step only `stepping_rates`: no change of state due, and its rate
// not among them (a slow decay or release between two of its steps).
inline bool envelope_holds_through(const EnvelopeRun &run, unsigned level,
                                   uint64_t stepping_rates) {
    return level < run.plain_below && ((stepping_rates >> run.rate) & 1) == 0;
}

// An operator through a block: its phase, level and envelope run in plain
// fields, so that a loop keeps them in registers; the slot itself is touched
// only at a change of state and by finish().
struct OperatorRun {
    // The accumulator in the top 19 bits of 32, so that it wraps by itself.
    static constexpr unsigned phase_shift = 32 - 19;

    Operator &op;
    const int16_t (*outputs)[1024]; // the output table of its waveform, by fraction
    uint32_t phase;
    uint32_t increment;
    unsigned level;
    unsigned offsets; // level offsets and tremolo, in envelope units
    EnvelopeRun run;
    // The output at the total attenuation level + offsets: the table of its
    // fraction, shifted right by its whole octaves. The total stays below
    // 1024: any total from 384 up already gives an amplitude of 0.
    const int16_t *outputs_now = nullptr;
    unsigned octaves = 0;

    // Slot `s` of `chip`, with its envelope run at the start of the block.
    [[gnu::always_inline]] OperatorRun(Chip &chip, int s, const Block &b)
        : op(chip.slot[s]), outputs(output_table.values[waveform(op)]),
          phase(op.phase << phase_shift),
          increment((op.increment[b.vibrato] & phase_mask) << phase_shift), level(op.level),
          offsets(op.level_offset + (tremolo_enabled(op) ? b.tremolo : 0)), run(b.runs[s]) {
        aim();
    }

    void aim() {
        const unsigned total = level + offsets;
        outputs_now = outputs[total % output_fractions];
        octaves = total / output_fractions;
        // The pointer as one value: built from its parts inside a loop, its
        // sums would lengthen the feedback chain.
        asm("" : "+r"(outputs_now));
    }

    // Writes the phase and level back to the slot.
    void finish() {
        op.phase = phase >> phase_shift;
        op.level = static_cast<uint16_t>(level);
    }

    static constexpr unsigned index_shift = phase_shift + phase_index_shift; // 22

    unsigned own_phase() const { return phase >> index_shift; }

    // The phase index in the accumulator's top ten bits, the fraction cleared.
    uint32_t own_phase_top() const { return phase & ~((1u << index_shift) - 1); }

    // This sample's output at `phase_in` and the phase step, for an operator
    // whose envelope holds through the block (envelope_holds_through): its level
    // stays, and its output counts in the mix where `kept` is -1.
    // `Output`: the width the caller wants it in.
    template <typename Output = int32_t>
    [[gnu::always_inline]] Output sound_held(unsigned phase_in, int32_t &kept) {
        const Output y = static_cast<Output>(outputs_now[phase_in & 0x3FF]) >> octaves;
        phase += increment;
        kept = run.keep;
        return y;
    }

    // This sample's output at `phase_in`, then the phase and envelope steps.
    // `kept` is -1 when the output counts in the mix, 0 when the operator is
    // muted.
    template <typename Output = int32_t>
    [[gnu::always_inline]] Output sound(unsigned phase_in, const uint8_t *steps, int32_t &kept) {
        const Output y = sound_held<Output>(phase_in, kept);
        if (level < run.plain_below) {
            if (const unsigned step = steps[run.rate]) {
                level += (1u << step) >> 1; // 1, 2 or 4
                aim();
            }
        } else {
            const EnvelopeTurn turn = envelope_turn(op, level, steps);
            level = turn.level;
            run = turn.run;
            aim();
            kept = turn.muted ? 0 : -1;
        }
        return y;
    }
};

// Runs the samples of a block through `run`: run.sample<true>(i) for the
// samples in which no envelope moves, run.sample<false>(i) for the others.
// An envelope moves where a rate of those run.envelopes(rates) adds to
// `rates` steps, or in the next sample where it returns true (an envelope
// turns there). Slow rates step now and then, so most samples look at no
// envelope.
template <typename Run> void block_run(const Block &b, Run &run) {
    for (size_t i = 0; i < b.length;) {
        uint64_t rates = 0;
        size_t next = i; // the next sample that moves an envelope
        if (!run.envelopes(rates))
            while (next < b.length && (envelope_stepping_rates[b.steps[next]] & rates) == 0)
                ++next;
        for (; i < next; ++i)
            run.template sample<true>(i);
        if (i == b.length) break;
        run.template sample<false>(i++);
    }
}

} // namespace ym3812
