// SPDX-License-Identifier: MIT
#include "clock_test.h"

#include "platform/emulated_pc/parts.h"

TickScript script;
uint64_t interrupts_delivered;

namespace {

// An unused port: nothing answers, and the access costs its clock.
constexpr uint16_t idle_port = 0x80;

void counted_clock_interrupt() {
    ++interrupts_delivered;
    clock_interrupt();
}

} // namespace

uint16_t sequencer_tick() {
    script.calls.push_back({interrupts_delivered, pc::now(), pc::interrupt_flag()});
    ++script.depth;
    if (script.depth > script.deepest) script.deepest = script.depth;
    TickStep step = script.otherwise;
    if (!script.steps.empty()) {
        step = script.steps.front();
        script.steps.pop_front();
    }
    if (step.action) step.action();
    let_interrupts_arrive(step.interrupts_during);
    --script.depth;
    return step.result;
}

void let_interrupts_arrive(uint64_t n) {
    uint64_t until = interrupts_delivered + n;
    while (interrupts_delivered < until)
        port_in(idle_port);
}

void ClockTest::SetUp() {
    EmulatedPcTest::SetUp();
    script = TickScript{};
    interrupts_delivered = 0;
}

void ClockTest::install_counted() {
    clock_install();
    dos_set_vector(0x08, counted_clock_interrupt);
}

void ClockTest::run_interrupts(uint64_t n) {
    uint64_t until = interrupts_delivered + n;
    while (interrupts_delivered < until)
        pc::run_until(pc::pit_next_edge());
}
