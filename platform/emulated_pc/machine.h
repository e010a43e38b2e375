// SPDX-License-Identifier: MIT
// The emulated PC's core: virtual time, the processor's interrupt flag and
// the delivery of hardware interrupts at instruction boundaries.
//
// Virtual time counts timer input clocks (1,193,182 a second). Every port
// access costs one clock; nothing else the program does costs time. At the
// idle points (console status, keyboard poll, character input) the machine
// lets time run: in fast mode by a fixed step, in real-time mode up to the
// wall clock or the sound device.
//
// In real-time mode virtual time never runs ahead of that pace, wherever
// the program spends it: every few hundred clocks a port access looks at
// the host, and waits there while time is ahead (a timer handler that does
// port I/O for longer than its period is paced as the idle points are). The
// same looks see the break and the console's keys during a long handler.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace pc {

inline constexpr uint64_t timer_clock_hz = 1193182;
// The FM chip makes one sample every 72 of its 3,579,545 Hz clocks, which is
// 24 timer input clocks (both clocks come from the same 14.318 MHz crystal).
inline constexpr uint64_t clocks_per_chip_sample = 24;
// How far an idle point moves time in fast mode: one millisecond.
inline constexpr uint64_t fast_idle_step = timer_clock_hz / 1000;
// In real time an idle point waits until this much time may run: 10 ms by
// the wall clock, 3 ms by a sound device that does not run the machine
// itself (see PaceSource), which keeps the ring it refills well inside the
// latency target. A waiting program costs little processor time, and a key
// ends the wait at once.
inline constexpr uint64_t real_time_idle_step = timer_clock_hz / 100;
inline constexpr uint64_t device_idle_step = timer_clock_hz * 3 / 1000;
// In real time a port access looks at the host every this many clocks (a
// fifth of a millisecond): the pace is kept to within that much.
inline constexpr uint64_t host_look_clocks = 256;

uint64_t now();

// An instruction boundary: delivers the timer interrupt if it is due, the
// flag is set and the controller lets it through.
//
// One exception keeps a song from holding the keyboard for ever: a timer
// handler that has kept the foreground from the console for a while (5 ms),
// with a key or the break waiting, gets no further timer interrupts until
// the foreground has reached its next idle point. On the PC a song whose
// ticks cost more than their period would take the whole processor until it
// ends; here Escape and the break end it at once. (Edges meanwhile are lost,
// as edges are while a request is pending.)
void boundary();

// One port access: costs a clock, then is a boundary.
void spend_port_clock();

// An idle point where the program looks for a key: time runs (see above),
// interrupts are delivered on the way. In real time it waits only while no
// key and no break waits, and then only until time may run or something
// comes.
void idle();
// An idle point where the program only lets time pass (the wait for BIOS
// ticks): in real time it waits whenever too little time may run.
void idle_passing_time();

// Runs virtual time forward to `target`, delivering every timer edge at its
// own time.
void run_until(uint64_t target);

// Real-time pacing: when set, idle points follow the wall clock (or the sound
// device's clock when one is attached) instead of stepping.
void set_real_time(bool on);
bool real_time();
// A clock that paces real time (the sound device): how far virtual time may
// run now, and a descriptor that becomes readable once it may run to the
// time last asked for with wake_at; the machine waits on it and clears it.
//
// A source may also run the machine itself while the program waits at an
// idle point (nullptr where it cannot): `park` hands it the machine until
// virtual time reaches `until`, and the source then runs it on its own
// thread (run_for_device), as far as the sound it needs, and makes `wake`
// readable once time has reached `until`; `unpark` takes the machine back,
// waiting while the source runs it.
struct PaceSource {
    uint64_t (*reach)();
    void (*wake_at)(uint64_t time);
    int wake;
    void (*park)(uint64_t until) = nullptr;
    void (*unpark)() = nullptr;
};
// While the program waits at an idle point, virtual time runs on the sound
// device's thread at most this far (50 ms) before the program is woken to
// look at its own state again; a key or a signal wakes it at once.
inline constexpr uint64_t parked_time_limit = timer_clock_hz / 20;
// On the thread of a source that holds the machine (see PaceSource): runs
// virtual time to `target` as an idle point would, timer interrupts and
// all, and hands the sound up to there to the outputs. It never looks at
// the host, the source being the pace. A handler that runs past `target`
// is let finish, with the interrupts that come inside it for a grace of
// 25 ms; the next ones wait for the next run, which takes them at once.
void run_for_device(uint64_t target);
// When the device takes nothing for this long, it is not coming back: time
// no longer waits for it.
constexpr uint64_t device_stall_limit_ns = 500000000;
// The source stays the caller's; nullptr puts the wall clock back.
void set_pace_source(const PaceSource *source);

bool interrupt_flag();

// The processor: virtual time and the interrupt flag.
struct Processor {
    uint64_t now = 0;
    bool interrupt_flag = true;   // DOS starts a program with interrupts enabled
    int timer_depth = 0;          // timer interrupts being served, nested
    uint64_t handler_entered = 0; // when the outermost of them began
};

// How idle points move time: in fast steps, or paced by the wall clock or
// the sound device.
inline constexpr uint64_t pacing_never = UINT64_MAX;
struct Pacing {
    bool real_time = false;
    bool anchored = false;
    uint64_t wall_start_ns = 0;
    uint64_t virtual_start = 0;
    const PaceSource *source = nullptr;
    uint64_t next_host_look = pacing_never; // virtual time; never in fast mode
    uint64_t next_console_look_ns = 0;
    bool foreground_turn = false;        // timer interrupts held until the next idle point
    uint64_t device_stop = pacing_never; // run_for_device: no interrupt from here on
};

} // namespace pc
