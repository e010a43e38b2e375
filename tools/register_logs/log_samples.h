// SPDX-License-Identifier: MIT
// A register log's sound, sample by sample, into any sink: its writes
// through the card's bus (bus_pace.h) to one chip or two, its loop played
// again as asked and faded, the card's output stage unless raw. What opens
// the file or the device is log_render's; this needs neither.
#pragma once

#include <cstdint>

#include "platform/emulated_pc/sample_sink.h"
#include "tools/register_logs/log_render.h"

namespace songtool {

// Renders `log` into `sink` at `rate` samples a second (its clock / 72) as
// `request` asks (loops, mono, raw, progress), until its end, until
// `stopped` (when given) says so at a block, or until the sink has failed;
// the sink is not finished.
void render_log_samples(const RegisterLog &log, const LogRenderRequest &request,
                        pc::SampleSink &sink, uint32_t rate, bool (*stopped)() = nullptr);

} // namespace songtool
