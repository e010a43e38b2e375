// SPDX-License-Identifier: MIT
// The writes that reach the slots one sample after they are made (see
// chip.h). Both renderers take them at the end of the sample after the writes.
#pragma once

#include "ym3812/chip.h"

namespace ym3812 {

bool writes_waiting(const Chip &chip);

// Applies every waiting write, in address order, and clears the list.
void take_waiting_writes(Chip &chip);

} // namespace ym3812
