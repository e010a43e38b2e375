// SPDX-License-Identifier: MIT
// The command interpreter: DOS function 4Bh runs the program named by
// COMSPEC with the tail "/C", a space and the command.
#include "platform/dos/dos.h"

extern "C" uint16_t dos_exec(const char *path, const void *parameters);

namespace {

constexpr uint16_t environment_segment_at = 0x2C; // in the program segment prefix
constexpr uint16_t first_fcb = 0x5C, second_fcb = 0x6C;
constexpr uint16_t dos_out_of_memory = 8;

struct __attribute__((packed)) ExecParameters {
    uint16_t environment; // 0: a copy of the caller's
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
};

char interpreter[80];
char tail[128]; // a length byte, the text, a carriage return
ExecParameters parameters;

} // namespace

bool environment_value(const char *name, char *value, uint16_t capacity) {
    uint16_t segment = far_read_word(program_segment(), environment_segment_at);
    uint16_t at = 0;
    // Entries "NAME=value", each ended by a 0; an empty entry ends the list.
    while (far_read_byte(segment, at) != 0 && at < 0x8000) {
        uint16_t i = 0;
        while (name[i] != 0 && far_read_byte(segment, static_cast<uint16_t>(at + i)) ==
                                   static_cast<uint8_t>(name[i]))
            ++i;
        uint16_t next = at;
        while (far_read_byte(segment, next) != 0)
            ++next;
        if (name[i] == 0 && far_read_byte(segment, static_cast<uint16_t>(at + i)) == '=') {
            uint16_t from = static_cast<uint16_t>(at + i + 1), length = 0;
            while (from + length < next && length + 1 < capacity) {
                value[length] =
                    static_cast<char>(far_read_byte(segment, static_cast<uint16_t>(from + length)));
                ++length;
            }
            value[length] = 0;
            return length != 0;
        }
        at = static_cast<uint16_t>(next + 1);
    }
    return false;
}

CommandResult run_command(const char *command_line) {
    if (!environment_value("COMSPEC", interpreter, sizeof interpreter)) {
        const char fallback[] = "\\COMMAND.COM";
        for (uint16_t i = 0; i < sizeof fallback; ++i)
            interpreter[i] = fallback[i];
    }
    uint16_t length = 0;
    const char prefix[] = "/C ";
    for (uint16_t i = 0; prefix[i] != 0; ++i)
        tail[1 + length++] = prefix[i];
    for (uint16_t i = 0; command_line[i] != 0 && length < 125; ++i)
        tail[1 + length++] = command_line[i];
    tail[0] = static_cast<char>(length);
    tail[1 + length] = '\r';

    uint16_t segment = program_segment();
    parameters.environment = 0;
    parameters.tail_offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(tail));
    parameters.tail_segment = segment;
    parameters.fcb1_offset = first_fcb;
    parameters.fcb1_segment = segment;
    parameters.fcb2_offset = second_fcb;
    parameters.fcb2_segment = segment;

    flush_stdout();
    uint16_t error = dos_exec(interpreter, &parameters);
    if (error == 0) return command_ran;
    return error == dos_out_of_memory ? command_out_of_memory : command_refused;
}
