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
    Operator op;
    const int16_t *wave;
    uint32_t increment;
    unsigned offsets;         // level offsets and tremolo, in envelope units
    unsigned plain_below = 0; // below this level a sample only adds the rate's step
    unsigned rate = 0;        // step-rate index for those samples
    int32_t keep = -1;        // for those samples: -1 when the output counts in the mix, 0 when muted

    OperatorRun(const Operator &o, const Block &b)
        : op(o), wave(wave_table[waveform(o)].data()), increment(o.increment[b.vibrato]),
          offsets(o.level_offset + (tremolo_enabled(o) ? b.tremolo : 0)) {
        follow_state();
    }

    void follow_state() {
        const unsigned level = op.level;
        rate = op.rate[static_cast<unsigned>(op.state)];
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

    unsigned own_phase() const { return op.phase >> phase_index_shift; }

    // This sample's output at `phase`, then the phase and envelope steps. `kept`
    // is -1 when the output counts in the mix, 0 when the operator is muted.
    // The level sum needs no limit at 511 here: any total from 384 up already
    // gives an amplitude of 0.
    [[gnu::always_inline]] int32_t sound(unsigned phase, const uint8_t *steps, int32_t &kept) {
        const int32_t y = operator_output_at(wave, phase, (op.level + offsets) << 3);
        op.phase = (op.phase + increment) & phase_mask;
        if (op.level < plain_below) {
            op.level = static_cast<uint16_t>(op.level + ((1u << steps[rate]) >> 1)); // 0, 1, 2 or 4
            kept = keep;
        } else {
            kept = envelope_update(op, op.key, false, steps) ? 0 : -1;
            follow_state();
        }
        return y;
    }
};

} // namespace ym3812
