// SPDX-License-Identifier: MIT
// The boundary between the two programs and the machine they run on.
//
// Everything the menu and the player take from DOS and from the PC's devices
// is declared here, once. Above this header nothing knows which machine
// serves it: on Linux an emulated PC of our own does (platform/emulated_pc), with its
// own virtual time, timer, interrupt controller, BIOS, FM card and DOS.
#pragma once

#include <stdint.h>

// ---- I/O ports --------------------------------------------------------------

// Writes one byte to an I/O port; the device receives it at once.
void port_out(uint16_t port, uint8_t value);
// Reads one byte from an I/O port.
uint8_t port_in(uint16_t port);

// ---- The processor's interrupt flag -----------------------------------------

typedef uint16_t InterruptState;

void interrupts_disable();
void interrupts_enable();
// The current state of the flag, to be put back later.
InterruptState interrupts_save();
void interrupts_restore(InterruptState state);

// ---- Interrupt vectors --------------------------------------------------------

// A handler entered as an interrupt: with the interrupt flag cleared, and
// returning with the flags put back.
typedef void (*InterruptHandler)();

// DOS function 35h: the handler of an interrupt vector.
InterruptHandler dos_get_vector(uint8_t vector);
// DOS function 25h: puts a handler on an interrupt vector.
void dos_set_vector(uint8_t vector, InterruptHandler handler);
// Calls a handler as an interrupt would: flags saved, interrupts disabled,
// the handler called, the saved flags put back.
void call_as_interrupt(InterruptHandler handler);

// ---- DOS files and memory -------------------------------------------------------

typedef int16_t DosFile;
#define DOS_NO_FILE ((DosFile)-1)

// Opens a file for reading only, bytes delivered without text translation.
DosFile dos_open_read(const char *path);
// The file's length in bytes.
uint32_t dos_file_length(DosFile file);
// Reads up to `count` bytes into `block`; returns the number delivered.
uint16_t dos_read(DosFile file, void *block, uint16_t count);
void dos_close(DosFile file);
// Why the last dos_open_read gave no file, in a few words for the user
// ("no such file", "is a folder").
const char *dos_open_error();
// One block of `size` bytes, or 0 when none is to be had.
void *dos_allocate(uint16_t size);
// The byte at `offset` in a block from dos_allocate. Under DOS the block is a
// segment of its own, beyond the program's, and its address is far.
#if defined(TUNBOX_DOS)
uint8_t dos_block_byte(const void *block, uint16_t offset);
#else
inline uint8_t dos_block_byte(const void *block, uint16_t offset) {
    return static_cast<const uint8_t *>(block)[offset];
}
#endif

// ---- Standard streams, console and the end of the program -----------------------

// Writes a text to standard output (buffered, flushed when the program ends)
// or to standard error.
void write_stdout(const char *text);
void write_stderr(const char *text);

// DOS function 0Bh: whether a key is waiting, at once.
bool console_key_waiting();
// DOS function 08h: the next character, without echo.
uint8_t console_read_char();

// Ends the program with an exit status; its memory is released.
[[noreturn]] void dos_exit(int status);

// ---- The player's command line ---------------------------------------------------

// How to use the player: what it does, its command line, its keys, and how
// this machine chooses where the sound goes; lines that end in a new line.
const char *player_usage();
// The player's name and version, one line.
const char *player_version();

// ---- The menu's command line -----------------------------------------------------

// How to use the menu, which takes no arguments but its options; and its
// name and version, one line.
const char *menu_usage();
const char *menu_version();

// ---- Text screen and keyboard (the menu) ------------------------------------------

// Blanks all 25 rows in the current colours; the cursor goes to row 1, column 1.
void clear_screen();
// Puts the cursor at a cell (1-based row and column); the next write starts there.
void move_cursor(int row, int column);
// Sets the colours of all later writes.
void set_colours(int foreground, int background);
// Writes a text at the cursor; the cursor ends right behind its last character.
void write_text(const char *text);
// As write_text, then the cursor goes to column 1 of the next row.
void write_line(const char *text);

// A key as the keyboard poll returns it: no characters while no key waits,
// one for an ordinary key, two (a character 0 and the scan code) for a key
// without a character code.
struct KeyText {
    uint8_t length;
    char chars[2];
};
// Returns at once, taking the next key from the keyboard buffer if one waits.
KeyText poll_key();
// Lets `ticks` ticks of the BIOS clock (18.2 a second) pass.
void wait_ticks(uint16_t ticks);

// What the command interpreter's start reported.
enum CommandResult { command_ran = 0, command_out_of_memory, command_refused };
// Runs a command line through the command interpreter (COMSPEC with "/C" and
// the command) and returns when it has ended; its exit status is not fetched.
CommandResult run_command(const char *command_line);
