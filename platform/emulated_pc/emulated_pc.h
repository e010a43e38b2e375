// SPDX-License-Identifier: MIT
// The emulated PC's test interface: what a test, or a tool that runs a
// program in process, may set up, run and read back on the machine.
// Programs never use it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pc {

// Back to power-on: virtual time 0, interrupts enabled, timer at its
// standard period, BIOS vector in 08h, the card present with no outputs,
// logs empty and off, no keys, no faults.
void machine_reset();

// ---- Time and keys ----
uint64_t now();
void run_until(uint64_t target);
// A key that the console and the keyboard poll see from virtual time `time` on.
void place_key(uint64_t time, uint8_t character);

// ---- The host ----
// Whether the console is the host's, as for a program (on at power-on): keys
// from the host's terminal as well, standard output written to the host's,
// and Ctrl-C taken as the break. Off, keys come only from place_key and
// standard output is kept for console_output: a tool that runs a program in
// process keeps its terminal, its output and its signals to itself.
void console_use_host(bool on);
// What the program wrote to standard output while the console was not the
// host's, since power-on.
const std::string &console_output();

// ---- The FM card ----
struct RegisterWrite {
    uint64_t time;
    uint8_t reg;
    uint8_t value;
    bool operator==(const RegisterWrite &) const = default;
};
void card_log_writes(bool on);
const std::vector<RegisterWrite> &card_writes();
void card_clear_writes();
uint8_t card_register(uint8_t reg);
// An absent card reads 0xFF at every port and takes no writes.
void card_set_absent(bool absent);
bool card_present();
// Chooses the card's outputs as TUNBOX_OUTPUT would; false (and the card
// absent) when they cannot be opened.
bool card_use_outputs(const char *output_list);

// ---- The port bus ----
struct PortAccess {
    uint64_t time;
    uint16_t port;
    uint8_t value;
    bool is_write;
    bool operator==(const PortAccess &) const = default;
};
void bus_log_accesses(bool on);
const std::vector<PortAccess> &bus_accesses();
void bus_clear_accesses();
// A hook that may answer a port read in place of the device (nullopt: the
// device answers).
using PortReadHook = std::function<std::optional<uint8_t>(uint16_t port)>;
void bus_set_read_hook(PortReadHook hook);

// ---- Interrupts, timer, BIOS ----
bool interrupt_flag();
uint32_t bios_tick_count();
uint32_t pit_period();
uint64_t pic_lost_edges();
bool pic_irq0_in_service();

// ---- DOS ----
// The next memory allocation fails.
void dos_fail_next_allocation();

// ---- The text screen, the keyboard poll and the command interpreter (the menu) ----
struct ScreenCell {
    uint8_t character;
    uint8_t attribute; // foreground | background << 4
    bool operator==(const ScreenCell &) const = default;
};
// The cell at a 1-based row and column of the 80x25 screen.
ScreenCell screen_cell(int row, int column);
struct ScreenPosition {
    int row, column; // 1-based
    bool operator==(const ScreenPosition &) const = default;
};
ScreenPosition screen_cursor();
// Called at every keyboard poll, before it lets time run and looks for a
// key: a test can read the screen while the menu waits.
void keyboard_on_poll(std::function<void()> hook);
// The next start of the command interpreter fails as if the host had
// refused it with this error number (ENOMEM, EAGAIN, ENOENT...).
void command_fail_next_start(int error);

} // namespace pc
