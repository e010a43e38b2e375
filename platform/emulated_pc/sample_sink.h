// SPDX-License-Identifier: MIT
// Where rendered chip samples go: a sound file or the sound device. Samples
// are signed 16-bit mono at the chip's own rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pc {

// The chip's output rate, 3,579,545 / 72 Hz, as sound files declare it.
inline constexpr int chip_sample_rate = 49716;

class SampleSink {
  public:
    // A sound file that was not committed is dropped.
    virtual ~SampleSink() = default;
    virtual void take(const int16_t *samples, size_t count) = 0;
    // The last samples have come: a file completes its content.
    virtual void finish() {}
    // A finished file takes its target's place; false when that fails.
    virtual bool commit() { return true; }
    // Why the samples can no longer be kept, once they cannot (else empty).
    virtual std::string failure() const { return {}; }
};

// Opens a sink for samples at `rate` a second: nullptr, and `error` set,
// when it cannot.
using SampleSinkOpener = std::function<std::unique_ptr<SampleSink>(int rate, std::string &error)>;

} // namespace pc
