// Where the FM card sends its register writes: each output gets every write
// with its virtual time, and the time at which the run ends.
#pragma once

#include <cstdint>

namespace pc {

class CardOutput {
  public:
    virtual ~CardOutput() = default;
    virtual void write(uint64_t time, uint8_t reg, uint8_t value) = 0;
    // Virtual time has reached `time` without a write (an idle point in
    // real time): a sound output keeps the device fed.
    virtual void advance(uint64_t) {}
    // The run ends at `time`; the output completes its file or its sound.
    virtual void finish(uint64_t time) = 0;
};

} // namespace pc
