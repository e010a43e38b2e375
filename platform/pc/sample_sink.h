// Where rendered chip samples go: a sound file or the sound device. Samples
// are signed 16-bit mono at the chip's own rate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The chip's output rate, 3,579,545 / 72 Hz, as sound files declare it.
inline constexpr int chip_sample_rate = 49716;

class SampleSink {
  public:
    virtual ~SampleSink() = default;
    virtual void take(const int16_t *samples, size_t count) = 0;
    virtual void finish() {}
};

} // namespace pc
