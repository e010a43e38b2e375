// SPDX-License-Identifier: MIT
#include "chip_output.h"

#include "machine.h"

namespace pc {

namespace {

constexpr size_t block_samples = 2048;

} // namespace

ChipOutput::ChipOutput(bool raw) : raw_(raw) { ym3812::chip_reset(chip_); }

void ChipOutput::add_sink(std::unique_ptr<SampleSink> sink) { sinks_.push_back(std::move(sink)); }

void ChipOutput::render_until(uint64_t time) {
    // A write at virtual time t lands before the sample that t falls in.
    uint64_t target = time / clocks_per_chip_sample;
    int16_t block[block_samples];
    while (rendered_ < target) {
        size_t count = static_cast<size_t>(std::min<uint64_t>(target - rendered_, block_samples));
        ym3812::chip_render(chip_, block, count);
        if (!raw_) stage_.filter(block, count);
        for (auto &sink : sinks_)
            sink->take(block, count);
        rendered_ += count;
    }
}

void ChipOutput::write(uint64_t time, uint8_t reg, uint8_t value) {
    if (finished_) return;
    render_until(time);
    ym3812::chip_write(chip_, reg, value);
}

void ChipOutput::advance(uint64_t time) {
    if (finished_) return;
    // In fast mode only files grow: they take whole blocks, so that the many
    // short steps of idle time cost no more than one long render.
    if (!real_time() && time / clocks_per_chip_sample < rendered_ + block_samples) return;
    render_until(time);
}

void ChipOutput::finish(uint64_t time) {
    if (finished_) return;
    render_until(time);
    finished_ = true;
    for (auto &sink : sinks_)
        sink->finish();
}

bool ChipOutput::commit() {
    bool kept = true;
    for (auto &sink : sinks_)
        kept = sink->commit() && kept;
    return kept;
}

std::string ChipOutput::failure() const {
    for (auto &sink : sinks_)
        if (std::string why = sink->failure(); !why.empty()) return why;
    return {};
}

} // namespace pc
