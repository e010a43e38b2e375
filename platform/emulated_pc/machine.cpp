// SPDX-License-Identifier: MIT
#include "machine.h"

#include "parts.h"

#include "bios.h"
#include "console.h"
#include "fm_card.h"
#include "pic.h"
#include "pit.h"
#include "platform/host/host_signals.h"
#include "platform/host/host_wait.h"
#include "platform/host/wall_clock.h"

namespace pc {

namespace {

// During a stretch without idle points the console is read at most this
// often (in wall time): a key or the break is seen within a millisecond.
constexpr uint64_t console_look_ns = 1000000;
// A timer handler that has run this long (5 ms of virtual time) without
// returning to the foreground keeps it from the console.
constexpr uint64_t long_handler_clocks = timer_clock_hz / 200;
// On the sound device's thread a handler that runs past the end of the
// device's piece takes the interrupts that come inside it for this long
// (25 ms) after the end; the player's longest tick, its first, which loads
// every voice, lasts some 12 ms. A handler that would run on for ever (one
// whose ticks cost more than their period) then returns, and the machine
// stays at the device's pace, as the device cannot wait inside it.
constexpr uint64_t device_handler_grace = timer_clock_hz / 40;
// A wait for the sound device, which wakes the machine once it has played
// enough, still ends after this long (20 ms), whatever happens.
constexpr uint64_t device_wait_limit_ns = 20000000;

// Virtual time that the wall clock has reached since pacing began.
uint64_t wall_clock_target() {
    if (!parts.pacing.anchored) {
        parts.pacing.anchored = true;
        parts.pacing.wall_start_ns = wall_clock_ns();
        parts.pacing.virtual_start = parts.cpu.now;
    }
    uint64_t elapsed = wall_clock_ns() - parts.pacing.wall_start_ns;
    // 128-bit product: the wall clock may run for days.
    auto clocks = static_cast<unsigned __int128>(elapsed) * timer_clock_hz / 1000000000u;
    return parts.pacing.virtual_start + static_cast<uint64_t>(clocks);
}

uint64_t real_time_target() {
    return parts.pacing.source ? parts.pacing.source->reach() : wall_clock_target();
}

uint64_t clocks_to_ns(uint64_t clocks) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(clocks) * 1000000000u /
                                 timer_clock_hz);
}

// Whether a key or the break waits for the program.
bool foreground_has_input() { return signals_break_pending() || key_waiting(); }

// A look at the console during a stretch without idle points: the
// terminal's bytes are read as they come (so that a lone Escape is timed
// right), and a long timer handler with a key or the break waiting gives
// the foreground its turn (see boundary in machine.h).
void look_at_console() {
    bool input = foreground_has_input();
    if (input && parts.cpu.timer_depth > 0 &&
        parts.cpu.now - parts.cpu.handler_entered >= long_handler_clocks)
        parts.pacing.foreground_turn = true;
}

// Waits in real time until virtual time may run to `wanted`; for a program
// that looks for keys, only while no key and no break waits.
void wait_until_time_may_run(uint64_t wanted, bool looks_for_keys) {
    uint64_t reached = 0, moved_at = wall_clock_ns();
    for (;;) {
        uint64_t target = real_time_target();
        if (target >= wanted) return;
        if (looks_for_keys && foreground_has_input()) return;
        if (!looks_for_keys) look_at_console();
        if (!parts.pacing.source) {
            host_wait(clocks_to_ns(wanted - target) + 1, -1);
            continue;
        }
        // A device that has stopped taking sound paces nothing; inside a
        // long handler, where no key ends the wait, time would stand still.
        if (target != reached) {
            reached = target;
            moved_at = wall_clock_ns();
        } else if (wall_clock_ns() - moved_at > device_stall_limit_ns) {
            return;
        }
        // The device wakes the machine when enough has played; it may have
        // played so much since the look above.
        parts.pacing.source->wake_at(wanted);
        if (parts.pacing.source->reach() < wanted)
            host_wait(device_wait_limit_ns, parts.pacing.source->wake);
    }
}

// Every host_look_clocks of virtual time spent outside the idle points.
void look_at_host() {
    parts.pacing.next_host_look = parts.cpu.now + host_look_clocks;
    uint64_t wall = wall_clock_ns();
    if (wall >= parts.pacing.next_console_look_ns) {
        parts.pacing.next_console_look_ns = wall + console_look_ns;
        look_at_console();
    }
    if (parts.cpu.now <= real_time_target()) return;
    // Ahead of the pace: the sound up to now goes to the device, and the
    // machine waits until the device has played enough of it.
    card_advance();
    wait_until_time_may_run(parts.cpu.now, false);
}

// Takes one timer interrupt as the processor would: the request moves to
// in-service, the flags are saved, the flag is cleared, the handler in
// vector 08h runs, and the saved flags come back.
void deliver_irq0() {
    pic_acknowledge_irq0();
    if (parts.cpu.timer_depth++ == 0) parts.cpu.handler_entered = parts.cpu.now;
    call_as_interrupt(vector_get(0x08));
    --parts.cpu.timer_depth;
}

} // namespace

uint64_t now() { return parts.cpu.now; }
bool interrupt_flag() { return parts.cpu.interrupt_flag; }

void boundary() {
    for (;;) {
        pit_sync(parts.cpu.now);
        if (!parts.cpu.interrupt_flag || parts.pacing.foreground_turn || !pic_irq0_deliverable())
            return;
        // The device has the sound it asked for (see run_for_device): after
        // a handler that ran past it, the next interrupt waits for the
        // device's next buffer. Those that come inside the handler are its
        // own, up to a grace past the end.
        if (parts.cpu.now > parts.pacing.device_stop &&
            (parts.cpu.timer_depth == 0 ||
             parts.cpu.now - parts.pacing.device_stop > device_handler_grace))
            return;
        deliver_irq0();
    }
}

void spend_port_clock() {
    ++parts.cpu.now;
    if (parts.cpu.now >= parts.pacing.next_host_look) look_at_host();
    boundary();
}

void run_until(uint64_t target) {
    while (pit_next_edge() <= target) {
        // The foreground's turn: time stops here until it has taken its key.
        if (parts.pacing.foreground_turn) return;
        if (parts.cpu.now < pit_next_edge()) parts.cpu.now = pit_next_edge();
        boundary();
    }
    if (parts.cpu.now < target) parts.cpu.now = target;
    boundary();
}

namespace {

// A parked wait ends at least this often (100 ms) to see whether the device
// still runs time.
constexpr uint64_t parked_wait_ns = 100000000;

// An idle point while the sound device runs the machine: the device renders
// on its own thread as far as it plays, so the program's thread sleeps until
// a key or a signal comes (for a program that looks for keys), or until time
// has run the parked limit, when the program looks at its own state again.
// A device that stops taking sound stops time here, as it does below.
void parked_idle(bool looks_for_keys) {
    const PaceSource &source = *parts.pacing.source;
    if (looks_for_keys && foreground_has_input()) return;
    // The sound made so far goes first.
    card_advance();
    const uint64_t from = parts.cpu.now;
    uint64_t seen = from, moved_at = wall_clock_ns();
    for (;;) {
        source.park(from + parked_time_limit);
        host_wait(parked_wait_ns, source.wake);
        source.unpark();
        if (looks_for_keys && foreground_has_input()) return;
        if (parts.cpu.now - from >= parked_time_limit) return;
        if (parts.cpu.now != seen) {
            seen = parts.cpu.now;
            moved_at = wall_clock_ns();
        } else if (wall_clock_ns() - moved_at > device_stall_limit_ns) {
            return;
        }
    }
}

void idle_point(bool looks_for_keys) {
    if (!parts.pacing.real_time) {
        run_until(parts.cpu.now + fast_idle_step);
        // Sound files grow with time, not only at the next register write:
        // a rest of hours is rendered step by step, and the program sees
        // its keys and signals on the way.
        card_advance();
        return;
    }
    // While too little time may run, wait until a whole step may, so that
    // the caller's busy loop costs no processor time; but not while a key
    // waits for a program that looks for one, which is to take it at once.
    // Timer edges on the way are still delivered at their own virtual times.
    // Where the device can run the machine itself, it does, and the program
    // sleeps meanwhile (not inside a timer handler, whose state is half-way).
    if (parts.pacing.source && parts.pacing.source->park && parts.cpu.timer_depth == 0) {
        parked_idle(looks_for_keys);
    } else {
        const uint64_t step = parts.pacing.source ? device_idle_step : real_time_idle_step;
        wait_until_time_may_run(parts.cpu.now + step, looks_for_keys);
        run_until(real_time_target());
        card_advance();
    }
    parts.pacing.foreground_turn = false;
    parts.pacing.next_host_look = parts.cpu.now + host_look_clocks;
}

} // namespace

void run_for_device(uint64_t target) {
    const uint64_t look = parts.pacing.next_host_look;
    parts.pacing.next_host_look = pacing_never;
    parts.pacing.device_stop = target;
    // An interrupt that waited for this piece (see boundary) comes first.
    boundary();
    run_until(target);
    card_advance();
    parts.pacing.device_stop = pacing_never;
    parts.pacing.next_host_look = look;
}

void idle() { idle_point(true); }
void idle_passing_time() { idle_point(false); }

void set_real_time(bool on) {
    parts.pacing.real_time = on;
    parts.pacing.anchored = false;
    parts.pacing.next_host_look = on ? parts.cpu.now : pacing_never;
}
bool real_time() { return parts.pacing.real_time; }
void set_pace_source(const PaceSource *source) { parts.pacing.source = source; }

} // namespace pc

void interrupts_disable() { pc::parts.cpu.interrupt_flag = false; }

void interrupts_enable() {
    pc::parts.cpu.interrupt_flag = true;
    pc::boundary();
}

InterruptState interrupts_save() { return pc::parts.cpu.interrupt_flag ? 0x0200 : 0; }

void interrupts_restore(InterruptState state) {
    pc::parts.cpu.interrupt_flag = (state & 0x0200) != 0;
    pc::boundary();
}

void call_as_interrupt(InterruptHandler handler) {
    InterruptState saved = interrupts_save();
    pc::parts.cpu.interrupt_flag = false;
    handler();
    // The interrupt return puts the flags back. The boundary after it is the
    // caller's: an interrupt due now is taken after the return, at the same
    // depth, not inside it (the return unwinds its frame first, as on the PC).
    pc::parts.cpu.interrupt_flag = (saved & 0x0200) != 0;
}
