// SPDX-License-Identifier: MIT
// The clock driver on a freshly powered-on emulated PC, with a scripted
// sequencer_tick in place of the sequencer's.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "clock/clock_state.h"
#include "support/emulated_pc_test.h"

// One call of the scripted sequencer_tick: what it returns, how many timer
// interrupts it lets arrive while it runs (interrupts are enabled during the
// call; port accesses make the time pass), and anything else it does first.
struct TickStep {
    uint16_t result = 1;
    uint32_t interrupts_during = 0;
    std::function<void()> action;
};

// What a call saw when it was entered.
struct TickCall {
    uint64_t interrupt; // interrupts delivered so far, this one included
    uint64_t time;
    bool interrupts_enabled;
};

struct TickScript {
    std::deque<TickStep> steps; // taken in order; then `otherwise`
    TickStep otherwise;
    std::vector<TickCall> calls;
    int depth = 0;
    int deepest = 0;
};

extern TickScript script;
// Every timer interrupt delivered since install_counted (nested ones too).
extern uint64_t interrupts_delivered;

class ClockTest : public EmulatedPcTest {
  protected:
    void SetUp() override;
    // clock_install, then a counter in front of the driver's handler on
    // vector 08h (it calls clock_interrupt in the same context).
    void install_counted();
    // Runs virtual time until `n` more timer interrupts have been delivered.
    void run_interrupts(uint64_t n);
};

// Spends port accesses (one clock each) until `n` timer interrupts have been
// delivered; interrupts must be enabled.
void let_interrupts_arrive(uint64_t n);
