// SPDX-License-Identifier: MIT
// The program's start, between crt0 and main.
#include "platform/dos/dos.h"

namespace {

constexpr uint16_t command_tail_length = 0x80; // in the program segment prefix
constexpr uint16_t command_tail = 0x81;
constexpr uint16_t argument_capacity = 16;

// The arguments, split in place in a copy of the command tail.
char tail_copy[128];
char program_name[] = "";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void give_back_memory() {
    // A .COM program is given all free memory; it keeps its one segment
    // (64 KiB, 1000h paragraphs), so that DOS can allocate the song block and
    // start the command interpreter.
    uint16_t segment = program_segment();
    asm volatile("pushw %%es\n\t"
                 "movw %1, %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es"
                 :
                 : "a"(static_cast<uint16_t>(0x4A00)), "r"(segment),
                   "b"(static_cast<uint16_t>(0x1000))
                 : "memory", "cc");
}

} // namespace

extern "C" {
char *dos_argv[argument_capacity + 1];

// Returns argc; dos_argv holds the arguments, argv[0] empty.
int dos_start() {
    clock_data_segment = program_segment();
    give_back_memory();

    uint16_t psp = program_segment();
    uint8_t length = far_read_byte(psp, command_tail_length);
    if (length > sizeof tail_copy - 1) length = sizeof tail_copy - 1;
    for (uint8_t i = 0; i < length; ++i)
        tail_copy[i] =
            static_cast<char>(far_read_byte(psp, static_cast<uint16_t>(command_tail + i)));
    tail_copy[length] = 0;

    int argc = 0;
    dos_argv[argc++] = program_name;
    char *c = tail_copy;
    while (argc < argument_capacity) {
        while (is_blank(*c))
            ++c;
        if (*c == 0 || *c == '\r') break;
        dos_argv[argc++] = c;
        while (*c != 0 && *c != '\r' && !is_blank(*c))
            ++c;
        if (*c == 0) break;
        *c++ = 0;
    }
    dos_argv[argc] = 0;
    return argc;
}

// Where main's return goes.
[[noreturn]] void dos_end(int status) { dos_exit(status); }
}
