#include "machine.h"

#include "bios.h"
#include "fm_card.h"
#include "pic.h"
#include "pit.h"
#include "wall_clock.h"

namespace pc {

namespace {

struct Processor {
    uint64_t now = 0;
    bool interrupt_flag = true;  // DOS starts a program with interrupts enabled
};

Processor cpu;

struct Pacing {
    bool real_time = false;
    bool anchored = false;
    uint64_t wall_start_ns = 0;
    uint64_t virtual_start = 0;
    PaceSource source = nullptr;
};

Pacing pacing;

// Virtual time that the wall clock has reached since pacing began.
uint64_t wall_clock_target() {
    if (!pacing.anchored) {
        pacing.anchored = true;
        pacing.wall_start_ns = wall_clock_ns();
        pacing.virtual_start = cpu.now;
    }
    uint64_t elapsed = wall_clock_ns() - pacing.wall_start_ns;
    // 128-bit product: the wall clock may run for days.
    auto clocks = static_cast<unsigned __int128>(elapsed) * timer_clock_hz / 1000000000u;
    return pacing.virtual_start + static_cast<uint64_t>(clocks);
}

uint64_t real_time_target() {
    return pacing.source ? pacing.source() : wall_clock_target();
}

// Takes one timer interrupt as the processor would: the request moves to
// in-service, the flags are saved, the flag is cleared, the handler in
// vector 08h runs, and the saved flags come back.
void deliver_irq0() {
    pic_acknowledge_irq0();
    call_as_interrupt(vector_get(0x08));
}

} // namespace

uint64_t now() { return cpu.now; }
bool interrupt_flag() { return cpu.interrupt_flag; }

void boundary() {
    for (;;) {
        pit_sync(cpu.now);
        if (!cpu.interrupt_flag || !pic_irq0_deliverable()) return;
        deliver_irq0();
    }
}

void spend_port_clock() {
    ++cpu.now;
    boundary();
}

void run_until(uint64_t target) {
    while (pit_next_edge() <= target) {
        if (cpu.now < pit_next_edge()) cpu.now = pit_next_edge();
        boundary();
    }
    if (cpu.now < target) cpu.now = target;
    boundary();
}

void idle() {
    if (!pacing.real_time) {
        run_until(cpu.now + fast_idle_step);
        // Sound files grow with time, not only at the next register write:
        // a rest of hours is rendered step by step, and the program sees
        // its keys and signals on the way.
        card_advance();
        return;
    }
    uint64_t target = real_time_target();
    if (target < cpu.now + real_time_idle_step) {
        // Too little time may run: sleep until a whole step may, so that the
        // caller's busy loop costs no processor time. Timer edges on the way
        // are still delivered at their own virtual times.
        uint64_t short_by = cpu.now + real_time_idle_step - target;
        wall_clock_sleep_ns(short_by * 1000000000u / timer_clock_hz + 1);
        target = real_time_target();
    }
    run_until(target);
    card_advance();
}

void set_real_time(bool on) {
    pacing.real_time = on;
    pacing.anchored = false;
}
bool real_time() { return pacing.real_time; }
void set_pace_source(PaceSource source) { pacing.source = source; }

void machine_reset_core() {
    cpu = Processor{};
    pacing = Pacing{};
}

} // namespace pc

void interrupts_disable() { pc::cpu.interrupt_flag = false; }

void interrupts_enable() {
    pc::cpu.interrupt_flag = true;
    pc::boundary();
}

InterruptState interrupts_save() { return pc::cpu.interrupt_flag ? 0x0200 : 0; }

void interrupts_restore(InterruptState state) {
    pc::cpu.interrupt_flag = (state & 0x0200) != 0;
    pc::boundary();
}

void call_as_interrupt(InterruptHandler handler) {
    InterruptState saved = interrupts_save();
    pc::cpu.interrupt_flag = false;
    handler();
    // The interrupt return puts the flags back. The boundary after it is the
    // caller's: an interrupt due now is taken after the return, at the same
    // depth, not inside it (the return unwinds its frame first, as on the PC).
    pc::cpu.interrupt_flag = (saved & 0x0200) != 0;
}
