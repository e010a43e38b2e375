// SPDX-License-Identifier: MIT
// The card's bus between a register log and the chip. A log may put many
// writes at one moment of its time grid (an instrument's set-up and its
// key-on in one 1/44,100 s sample), but on a card no two writes reach the
// chip at once: each is an address write and a data write, and the chip
// asks for 12 master clocks after the one and 84 after the other before the
// next access, 96 clocks in all, more than the 72 of one chip sample. The
// chip commits each data write when its slot counter next reaches the slot,
// so writes that follow one another on the bus reach the slots a sample or
// more apart, and the chip's own one-sample delay of operator registers
// then orders them as the program meant (a carrier's attack rate before its
// key-on).
//
// The pace is one chip sample a write: a write goes to the chip's sample
// that its time falls in, or to the sample after the one of the write
// before, whichever is later. One sample, not the 1.33 that 96 clocks make,
// because a log's times are already rounded to its grid and the smallest
// step that keeps writes apart is the one that moves no write of a stream
// that is paced already: our own player's writes take 43 timer clocks each
// (two port writes and 41 status reads), about 1.8 chip samples, and land
// on distinct chip samples through any grid as fine as a VGM file's, so its
// captures render bit for bit as without the bus.
#pragma once

#include <algorithm>
#include <cstdint>

namespace songtool {

class BusPace {
  public:
    // The chip sample that a write due at `sample` reaches the chip in.
    uint64_t place(uint64_t sample) {
        const uint64_t at = std::max(sample, next_free_);
        next_free_ = at + 1;
        return at;
    }

  private:
    uint64_t next_free_ = 0;
};

} // namespace songtool
