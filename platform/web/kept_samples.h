// SPDX-License-Identifier: MIT
// A sample sink that keeps what it takes, for the page to play or save.
#pragma once

#include <vector>

#include "platform/emulated_pc/sample_sink.h"

namespace web {

class KeptSamples final : public pc::SampleSink {
  public:
    explicit KeptSamples(std::vector<int16_t> &kept) : kept_(kept) {}
    void take(const int16_t *samples, size_t count) override {
        kept_.insert(kept_.end(), samples, samples + count);
    }

  private:
    std::vector<int16_t> &kept_;
};

} // namespace web
