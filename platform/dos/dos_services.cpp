// SPDX-License-Identifier: MIT
// The boundary on MS-DOS: ports and the interrupt flag by the processor's own
// instructions, files, memory, vectors, the standard streams and the end
// through int 21h.
#include "platform/dos/dos.h"

namespace {

// Calls int 21h with AX, BX, CX and DX; returns AX and whether the carry flag
// (DOS's error flag) came back set.
struct DosResult {
    uint16_t ax;
    bool failed;
};

DosResult dos_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    DosResult result;
    asm volatile("int $0x21"
                 : "=a"(result.ax), "=@ccc"(result.failed), "+b"(bx), "+c"(cx), "+d"(dx)
                 : "a"(ax)
                 : "memory");
    return result;
}

// Standard output is kept here until it is full or the program ends.
char stdout_buffer[256];
uint16_t stdout_used;

void write_handle(uint16_t handle, const char *text, uint16_t length) {
    if (length != 0)
        dos_call(0x4000, handle, length, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text)));
}

uint16_t text_length(const char *text) {
    uint16_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

} // namespace

// The far address that call_as_interrupt calls through.
extern "C" {
__attribute__((used)) uint32_t far_call_target;
}

// ---- Memory beyond the program's segment ----

uint8_t far_read_byte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %1, %%fs\n\t"
                 "movb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "b"(offset)
                 : "memory");
    return value;
}

// In one access, so that a word that an interrupt changes is read whole.
uint16_t far_read_word(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %1, %%fs\n\t"
                 "movw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(segment), "b"(offset)
                 : "memory");
    return value;
}

uint8_t dos_block_byte(const void *block, uint16_t offset) {
    uint32_t address = reinterpret_cast<uintptr_t>(block);
    return far_read_byte(far_segment(address), static_cast<uint16_t>(far_offset(address) + offset));
}

uint16_t program_segment() {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// ---- Ports and the interrupt flag ----

void port_out(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

uint8_t port_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void interrupts_disable() { asm volatile("cli" ::: "memory"); }
void interrupts_enable() { asm volatile("sti" ::: "memory"); }

InterruptState interrupts_save() {
    uint16_t flags;
    asm volatile("pushfw\n\tpopw %0" : "=r"(flags) : : "memory");
    return flags;
}

void interrupts_restore(InterruptState state) {
    asm volatile("pushw %0\n\tpopfw" : : "r"(state) : "memory", "cc");
}

// ---- Interrupt vectors ----
//
// A handler of the program's own (a near address) is put on a vector through
// dos_interrupt_entry, which gives it the program's segments and a stack;
// there is one such handler at a time. A far address read from a vector goes
// back on it as it is.

InterruptHandler dos_get_vector(uint8_t vector) {
    uint16_t segment, offset;
    asm volatile("int $0x21\n\t"
                 "movw %%es, %0"
                 : "=r"(segment), "=b"(offset)
                 : "a"(static_cast<uint16_t>(0x3500 | vector))
                 : "memory");
    // Give ES back to the program's segment: the compiled code relies on it.
    asm volatile("pushw %%ds\n\tpopw %%es" ::: "memory");
    return reinterpret_cast<InterruptHandler>(far_address(segment, offset));
}

void dos_set_vector(uint8_t vector, InterruptHandler handler) {
    uint32_t address = reinterpret_cast<uintptr_t>(handler);
    if (far_segment(address) == 0) {
        dos_interrupt_handler = handler;
        address =
            far_address(program_segment(),
                        static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dos_interrupt_entry)));
    }
    uint16_t segment = far_segment(address), offset = far_offset(address);
    asm volatile("pushw %%ds\n\t"
                 "movw %1, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500 | vector)), "r"(segment), "d"(offset)
                 : "memory");
}

void call_as_interrupt(InterruptHandler handler) {
    uint32_t address = reinterpret_cast<uintptr_t>(handler);
    if (far_segment(address) == 0) {
        InterruptState saved = interrupts_save();
        interrupts_disable();
        handler();
        interrupts_restore(saved);
        return;
    }
    // The handler ends with an interrupt return, which takes the flags back.
    // The target is read from a fixed place, since the stack moves under the
    // flags pushed; interrupts are off from before it is stored until the
    // call has read it.
    asm volatile("pushfw\n\t"
                 "cli\n\t"
                 "movl %0, far_call_target\n\t"
                 "lcallw *far_call_target"
                 :
                 : "r"(address)
                 : "memory", "cc");
}

// ---- Files and memory ----

namespace {
// DOS's error code of the last open that failed.
uint16_t open_error = 0;
} // namespace

DosFile dos_open_read(const char *path) {
    DosResult result =
        dos_call(0x3D00, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path)));
    if (result.failed) open_error = result.ax;
    return result.failed ? DOS_NO_FILE : static_cast<DosFile>(result.ax);
}

const char *dos_open_error() {
    switch (open_error) {
    case 2:
        return "no such file";
    case 3:
        return "no such folder";
    case 4:
        return "too many open files";
    case 5:
        return "access denied";
    default:
        return "cannot be opened";
    }
}

uint32_t dos_file_length(DosFile file) {
    uint16_t high = 0, low;
    asm volatile("int $0x21"
                 : "=a"(low), "+d"(high)
                 : "a"(static_cast<uint16_t>(0x4202)), "b"(file), "c"(static_cast<uint16_t>(0))
                 : "memory", "cc");
    dos_call(0x4200, static_cast<uint16_t>(file), 0, 0);
    return static_cast<uint32_t>(high) << 16 | low;
}

uint16_t dos_read(DosFile file, void *block, uint16_t count) {
    uint32_t address = reinterpret_cast<uintptr_t>(block);
    uint16_t segment = far_segment(address);
    if (segment == 0) segment = program_segment();
    uint16_t delivered;
    bool failed;
    asm volatile("pushw %%ds\n\t"
                 "movw %3, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "=a"(delivered), "=@ccc"(failed)
                 : "a"(static_cast<uint16_t>(0x3F00)), "r"(segment), "b"(file), "c"(count),
                   "d"(far_offset(address))
                 : "memory");
    return failed ? 0 : delivered;
}

void dos_close(DosFile file) { dos_call(0x3E00, static_cast<uint16_t>(file)); }

// The block is a segment of its own: its address is far, read through
// dos_block_byte.
void *dos_allocate(uint16_t size) {
    uint16_t paragraphs = static_cast<uint16_t>((static_cast<uint32_t>(size) + 15) >> 4);
    if (paragraphs == 0) paragraphs = 1;
    DosResult result = dos_call(0x4800, paragraphs);
    if (result.failed) return 0;
    return reinterpret_cast<void *>(static_cast<uintptr_t>(far_address(result.ax, 0)));
}

// ---- Standard streams, console, the end ----

void flush_stdout() {
    write_handle(1, stdout_buffer, stdout_used);
    stdout_used = 0;
}

void write_stdout(const char *text) {
    for (; *text != 0; ++text) {
        if (stdout_used == sizeof stdout_buffer) flush_stdout();
        stdout_buffer[stdout_used++] = *text;
    }
}

void write_stderr(const char *text) { write_handle(2, text, text_length(text)); }

bool console_key_waiting() { return static_cast<uint8_t>(dos_call(0x0B00).ax) != 0; }

uint8_t console_read_char() { return static_cast<uint8_t>(dos_call(0x0800).ax); }

void dos_exit(int status) {
    flush_stdout();
    dos_call(static_cast<uint16_t>(0x4C00 | (status & 0xFF)));
    __builtin_unreachable();
}
