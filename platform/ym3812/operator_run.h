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

// A muted operator stays muted until its next key-on, and outputs 0 or -1.
inline bool muted_at(const Operator &op) { return op.state != EnvelopeState::attack && op.level >= level_mute; }

struct OperatorRun {
    Operator op;           // all but phase and level, which run in the two fields below
    uint32_t phase;
    unsigned level;
    const int16_t *wave;
    uint32_t increment;
    unsigned offsets;         // level offsets and tremolo, in envelope units
    unsigned plain_below = 0; // below this level a sample only adds the rate's step
    unsigned rate = 0;        // step-rate index for those samples
    int32_t keep = -1;        // for those samples: -1 when the output counts in the mix, 0 when muted

    OperatorRun(const Operator &o, const Block &b)
        : op(o), phase(o.phase), level(o.level), wave(wave_table[waveform(o)].data()),
          increment(o.increment[b.vibrato]), offsets(o.level_offset + (tremolo_enabled(o) ? b.tremolo : 0)) {
        follow_state();
    }

    // The operator as it stands after the samples run so far.
    const Operator &result() {
        op.phase = phase;
        op.level = static_cast<uint16_t>(level);
        return op;
    }

    void follow_state() {
        rate = rate_of(op, op.state);
        keep = -1;
        if (muted_at(op)) {
            // Settled once at 511 and past the decay's last check.
            const bool settled = level == level_max &&
                                 !(op.state == EnvelopeState::decay && (level >> 4) == sustain_target(op));
            plain_below = settled ? level_max + 1 : 0;
            rate = 0;
            keep = 0;
            return;
        }
        switch (op.state) {
        case EnvelopeState::attack: plain_below = rate == 0 && level != 0 ? level_max + 1 : 0; break;
        case EnvelopeState::decay: {
            const unsigned target = sustain_target(op);
            if ((level >> 4) == target)
                plain_below = 0;
            else
                plain_below = level < 16 * target ? 16 * target : level_mute;
            break;
        }
        default: plain_below = level_mute; break;
        }
    }

    // The full envelope update, for the samples around a change of state.
    [[gnu::noinline]] int32_t full_envelope_step(const uint8_t *steps) {
        op.level = static_cast<uint16_t>(level);
        const bool muted = envelope_update(op, op.key, false, steps);
        level = op.level;
        follow_state();
        return muted ? 0 : -1;
    }

    unsigned own_phase() const { return phase >> phase_index_shift; }

    // This sample's output at `phase_in`, then the phase and envelope steps.
    // `kept` is -1 when the output counts in the mix, 0 when the operator is
    // muted. The level sum needs no limit at 511 here: any total from 384 up
    // already gives an amplitude of 0.
    [[gnu::always_inline]] int32_t sound(unsigned phase_in, const uint8_t *steps, int32_t &kept) {
        const int32_t y = operator_output_at(wave, phase_in, (level + offsets) << 3);
        phase = (phase + increment) & phase_mask;
        if (level < plain_below) {
            level += (1u << steps[rate]) >> 1; // 0, 1, 2 or 4
            kept = keep;
        } else {
            kept = full_envelope_step(steps);
        }
        return y;
    }
};

} // namespace ym3812
