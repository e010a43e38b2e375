// SPDX-License-Identifier: MIT
#include "console.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "bios.h"
#include "device_hooks.h"
#include "emulated_pc.h"
#include "fm_card.h"
#include "machine.h"
#include "outputs.h"
#include "parts.h"
#include "platform/host/host_signals.h"
#include "platform/host/lifeline.h"
#include "platform/host/terminal.h"
#include "platform/host/wall_clock.h"

namespace pc {

namespace {

// The process's end is registered once, whatever power-ons follow.
bool shutdown_registered = false;

constexpr uint8_t escape_key = 27;
// In fast mode the idle points come many times a millisecond of wall time,
// and a look at the terminal costs system calls: while it has no key, it
// is looked at once a millisecond.
constexpr uint64_t fast_terminal_look_ns = 1000000;

// At the first look for a key the program is running: its end puts the
// card's outputs and the terminal in order, however it comes.
void register_shutdown() {
    if (shutdown_registered) return;
    shutdown_registered = true;
    atexit([] { machine_shutdown(false); });
    signals_restore_on_end();
}

// Whether the terminal has a key for the program.
bool terminal_has_key() {
    if (!terminal_present()) return false;
    if (real_time()) return terminal_key_waiting();
    uint64_t wall = wall_clock_ns();
    if (wall < parts.console.next_terminal_look_ns) return false;
    if (terminal_key_waiting()) return true;
    parts.console.next_terminal_look_ns = wall + fast_terminal_look_ns;
    return false;
}

} // namespace

void place_key(uint64_t time, uint8_t character) {
    auto at = parts.console.placed.end();
    while (at != parts.console.placed.begin() && std::prev(at)->time > time)
        --at;
    parts.console.placed.insert(at, {time, character});
}

bool key_waiting() {
    if (parts.console.host) register_shutdown();
    if (!parts.console.placed.empty() && parts.console.placed.front().time <= now()) return true;
    return parts.console.host && terminal_has_key();
}

uint8_t take_key() {
    if (!parts.console.placed.empty() && parts.console.placed.front().time <= now()) {
        uint8_t character = parts.console.placed.front().character;
        parts.console.placed.pop_front();
        return character;
    }
    return parts.console.host ? terminal_take_key() : 0;
}

bool machine_shutdown(bool keep_outputs) {
    bool written = card_close(keep_outputs);
    terminal_restore();
    fflush(stdout);
    return written;
}

void console_use_host(bool on) { parts.console.host = on; }

const std::string &console_output() { return parts.console.output; }

bool console_uses_host() { return parts.console.host; }

bool console_outputs_kept() {
    const char *whole = getenv(whole_outputs_variable);
    return !(parts.console.broken && whole && std::string(whole) == "1");
}

} // namespace pc

void write_stdout(const char *text) {
    if (pc::console_uses_host())
        fputs(text, stdout);
    else
        pc::parts.console.output += text;
}

void write_stderr(const char *text) {
    fputs(text, stderr);
    fflush(stderr);
}

namespace pc {
namespace {

// The break, the requests to end and, for a player that the menu runs, the
// menu's end are watched for while the program looks at its console.
void watch_for_the_end() {
    if (!console_uses_host()) return;
    signals_watch_break();
    if (lifeline_menu_gone()) signals_note_break();
}

} // namespace
} // namespace pc

// The DOS console services honour the break, as an Escape key, so that a
// playing song stops by its own way out and the timer is always given back;
// the keyboard poll does not.
bool console_key_waiting() {
    pc::watch_for_the_end();
    pc::idle();
    pc::device_hooks.console_idle();
    return pc::signals_break_pending() || pc::key_waiting();
}

uint8_t console_read_char() {
    pc::watch_for_the_end();
    while (!pc::signals_break_pending() && !pc::key_waiting()) {
        pc::idle();
        pc::watch_for_the_end();
    }
    if (pc::signals_take_break()) {
        pc::parts.console.broken = true;
        return pc::escape_key;
    }
    uint8_t key = pc::take_key();
    pc::device_hooks.key_taken(key);
    return key;
}

// The card's files take their targets' places only when the program played
// (it took over the timer) and ends well, and for a render only when no
// break ended it early; an output that could not be written ends it with
// status 1. A signal that asked the program to end
// while it played ends it now, as it would have.
void dos_exit(int status) {
    pc::device_hooks.program_ending();
    bool keep = status == 0 && pc::timer_vector_replaced() && pc::console_outputs_kept();
    if (!pc::machine_shutdown(keep)) status = 1;
    pc::signals_end_as_noted();
    exit(status);
}
