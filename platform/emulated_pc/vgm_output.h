// SPDX-License-Identifier: MIT
// A VGM 1.51 capture of every register write with its time, so that anyone
// can see what the program sent to the chip.
#pragma once

#include <memory>
#include <string>

#include "card_output.h"
#include "platform/host/output_file.h"

namespace pc {

class VgmOutput final : public CardOutput {
  public:
    // Creates the file; on failure returns nullptr and sets `error`.
    static std::unique_ptr<VgmOutput> open(const std::string &path, std::string &error);
    void write(uint64_t time, uint8_t reg, uint8_t value) override;
    void finish(uint64_t time) override;
    bool commit() override;
    std::string failure() const override;

  private:
    explicit VgmOutput(std::unique_ptr<OutputFile> file);
    void wait_until(uint64_t time);
    void put(const uint8_t *bytes, size_t count);

    std::unique_ptr<OutputFile> file_;
    uint64_t samples_written_ = 0; // 44100 Hz samples covered by waits so far
    bool finished_ = false;
    std::string too_long_; // set when the capture outgrows the format
};

// Virtual time to 44100 Hz samples, rounded to the nearest sample so that
// waits computed from absolute times never drift.
uint64_t vgm_sample_of(uint64_t time);

} // namespace pc
