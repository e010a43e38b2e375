// SPDX-License-Identifier: MIT
// A test of the FM driver, or of what plays through it, on a freshly
// powered-on emulated PC: the card's write log on, the driver's state at its
// values of program load, then the driver detected and initialised at the
// player's port, as the player's entry does.
#pragma once

#include "fm/fm_state.h"
#include "support/emulated_pc_test.h"

class FmDriverTest : public EmulatedPcTest {
  protected:
    void SetUp() override { power_on(); }

    // All of SetUp again, for a test that starts afresh part of the way.
    virtual void power_on() {
        EmulatedPcTest::SetUp();
        fm_reset();
        fm_detect_and_init(0x388);
    }
};
