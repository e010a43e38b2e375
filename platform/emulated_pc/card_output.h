// SPDX-License-Identifier: MIT
// Where the FM card sends its register writes: each output gets every write
// with its virtual time, and the time at which the run ends.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

class CardOutput {
  public:
    // An output whose file was not committed drops it.
    virtual ~CardOutput() = default;
    virtual void write(uint64_t time, uint8_t reg, uint8_t value) = 0;
    // Virtual time has reached `time` without a write: a sound output
    // renders up to it (keeping the device fed, or a file's length growing).
    virtual void advance(uint64_t) {}
    // The run ends at `time`; the output completes its file or its sound.
    virtual void finish(uint64_t time) = 0;
    // A finished file takes its target's place; false when that fails.
    virtual bool commit() { return true; }
    // Why the output can no longer be kept, once it cannot (else empty).
    virtual std::string failure() const { return {}; }
};

} // namespace pc
