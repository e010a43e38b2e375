// SPDX-License-Identifier: MIT
// The card's sound: the chip model renders samples up to each register
// write before applying it, and hands them through the card's output stage
// (or, raw, as the chip makes them) to its sinks.
#pragma once

#include <memory>
#include <vector>

#include "card_output.h"
#include "output_stage.h"
#include "sample_sink.h"
#include "ym3812/chip.h"

namespace pc {

class ChipOutput final : public CardOutput {
  public:
    // `raw`: the sinks take the chip's own digital output.
    explicit ChipOutput(bool raw = false);
    void add_sink(std::unique_ptr<SampleSink> sink);
    void write(uint64_t time, uint8_t reg, uint8_t value) override;
    void advance(uint64_t time) override;
    void finish(uint64_t time) override;
    bool commit() override;
    std::string failure() const override;

    // Samples rendered so far.
    uint64_t samples_rendered() const { return rendered_; }

  private:
    void render_until(uint64_t time);

    ym3812::Chip chip_;
    bool raw_;
    OutputStage stage_{chip_sample_rate};
    std::vector<std::unique_ptr<SampleSink>> sinks_;
    uint64_t rendered_ = 0;
    bool finished_ = false;
};

} // namespace pc
