// SPDX-License-Identifier: MIT
// The sound of a VGM file's first chip part, as a page that has read the
// file plays it: rendered as songtool renders a log (log_samples.h), once
// to its end.
#pragma once

#include "platform/emulated_pc/sample_sink.h"
#include "tools/register_logs/vgm_file.h"

namespace songtool {

// Renders the part into `sink` at the part's own rate, through the card's
// output stage unless `raw`, until its end or until `stopped` (when given)
// says so at a block, or until the sink has failed; the sink is not
// finished.
void render_vgm_part(const VgmChipPart &part, pc::SampleSink &sink, bool raw = false,
                     bool (*stopped)() = nullptr);

} // namespace songtool
