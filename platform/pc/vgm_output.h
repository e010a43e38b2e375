// A VGM 1.51 capture of every register write with its time, so that anyone
// can see what the program sent to the chip.
#pragma once

#include <cstdio>
#include <memory>

#include "card_output.h"

namespace pc {

class VgmOutput final : public CardOutput {
  public:
    // Opens the file; returns nullptr when it cannot be created.
    static std::unique_ptr<VgmOutput> open(const char *path);
    ~VgmOutput() override;
    void write(uint64_t time, uint8_t reg, uint8_t value) override;
    void finish(uint64_t time) override;

  private:
    explicit VgmOutput(FILE *file);
    void wait_until(uint64_t time);

    FILE *file_;
    uint64_t samples_written_ = 0;  // 44100 Hz samples covered by waits so far
    bool finished_ = false;
};

// Virtual time to 44100 Hz samples, rounded to the nearest sample so that
// waits computed from absolute times never drift.
uint64_t vgm_sample_of(uint64_t time);

} // namespace pc
