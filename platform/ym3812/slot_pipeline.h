// SPDX-License-Identifier: MIT
// The chip's own order of work: one sample as a pass over the 18 slots.
//
// This is the model written as the chip runs it, and the renderer falls back
// to it for every sample in which something happens that blocks of samples
// do not handle (a key-on or key-off event, composite sine mode). The block
// renderer must match it exactly, state included.
#pragma once

#include <cstdint>

#include "ym3812/chip.h"

namespace ym3812 {

// Renders the next sample and returns the clipped mix.
int16_t slot_pipeline_sample(Chip &chip);

// Whether the next sample must go through the slot pipeline.
bool slot_pipeline_needed(const Chip &chip);

// Renders `count` samples of clipped mix, all through the slot pipeline.
void chip_render_mix_by_slot(Chip &chip, int16_t *out, size_t count);

} // namespace ym3812
