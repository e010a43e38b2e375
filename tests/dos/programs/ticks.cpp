// SPDX-License-Identifier: MIT
// TICKS.COM: writes the BIOS clock's tick count (0040:006C, 18.2 a second)
// to standard output as a decimal number and a line end.
#include "platform/dos/dos.h"

int main() {
    uint16_t low = far_read_word(0x40, 0x6C);
    uint16_t high = far_read_word(0x40, 0x6E);
    uint32_t ticks = static_cast<uint32_t>(high) << 16 | low;
    char text[12];
    char *c = text + sizeof text - 1;
    *c = 0;
    *--c = '\n';
    do {
        *--c = static_cast<char>('0' + ticks % 10);
        ticks /= 10;
    } while (ticks != 0);
    write_stdout(c);
    return 0;
}
