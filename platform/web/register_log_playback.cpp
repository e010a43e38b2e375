// SPDX-License-Identifier: MIT
#include "platform/web/register_log_playback.h"

#include <algorithm>

#include "platform/emulated_pc/machine.h"
#include "platform/web/kept_samples.h"
#include "tools/register_logs/vgm_file.h"
#include "tools/register_logs/vgm_render.h"

namespace web {

namespace {

constexpr uint8_t escape_key = 27;

} // namespace

RegisterLogPlayback::RegisterLogPlayback(const std::vector<uint8_t> &vgm) {
    const songtool::VgmChipPart part = songtool::read_vgm_chip_part(vgm);
    KeptSamples sink(samples_);
    songtool::render_vgm_part(part, sink);
    for (const songtool::ChipWrite &write : part.writes)
        writes_.push_back({write.sample * pc::timer_clock_hz / songtool::vgm_sample_rate, write.reg,
                           write.value});
}

const std::vector<int16_t> &RegisterLogPlayback::render_to(uint64_t target) {
    const size_t until = static_cast<size_t>(std::min<uint64_t>(target, samples_.size()));
    made_.assign(samples_.begin() + static_cast<std::ptrdiff_t>(std::min(at_, until)),
                 samples_.begin() + static_cast<std::ptrdiff_t>(until));
    at_ = std::max(at_, until);
    return made_;
}

void RegisterLogPlayback::type_key(uint8_t character) {
    if (character == escape_key) samples_.resize(at_);
}

} // namespace web
