// SPDX-License-Identifier: MIT
#include "tools/register_logs/vgm_render.h"

#include "tools/register_logs/log_samples.h"

namespace songtool {

void render_vgm_part(const VgmChipPart &part, pc::SampleSink &sink, bool raw, bool (*stopped)()) {
    RegisterLog log;
    log.clock = part.clock;
    log.time_rate = vgm_sample_rate;
    log.length = part.samples;
    for (const ChipWrite &write : part.writes)
        log.writes.push_back({write.sample, 0, write.reg, write.value});
    LogRenderRequest request;
    request.loops = 0;
    request.raw = raw;
    render_log_samples(log, request, sink, part.sample_rate, stopped);
}

} // namespace songtool
