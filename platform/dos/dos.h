// SPDX-License-Identifier: MIT
// What the DOS implementation of the boundary shares between its files.
#pragma once

#include "platform/platform.h"

// A far address kept in a 32-bit value: the segment in the upper half, the
// offset in the lower, as a far pointer lies in memory. A near address (one
// inside the program's own segment) has 0 in the upper half.
inline uint32_t far_address(uint16_t segment, uint16_t offset) {
    return static_cast<uint32_t>(segment) << 16 | offset;
}
inline uint16_t far_segment(uint32_t address) { return static_cast<uint16_t>(address >> 16); }
inline uint16_t far_offset(uint32_t address) { return static_cast<uint16_t>(address); }

// One byte, and one 16-bit word, anywhere in the first megabyte.
uint8_t far_read_byte(uint16_t segment, uint16_t offset);
uint16_t far_read_word(uint16_t segment, uint16_t offset);

// The program's own segment (CS, DS, ES and SS all hold it).
uint16_t program_segment();

// Defined in interrupt_entry.S.
extern "C" {
void dos_interrupt_entry();
extern InterruptHandler dos_interrupt_handler;
extern uint16_t clock_data_segment;
extern uint8_t clock_stack[512];
}

// Writes out what standard output holds so far.
void flush_stdout();

// The value of a variable in the program's environment, copied into `value`
// (at most `capacity` - 1 characters); false when it is not set or empty.
bool environment_value(const char *name, char *value, uint16_t capacity);
