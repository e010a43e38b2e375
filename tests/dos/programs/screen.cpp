// SPDX-License-Identifier: MIT
// SCREEN.COM: writes the characters of the 25 rows of the colour text
// screen (B800:0000) to standard output, one line a row, trailing blanks cut.
#include "platform/dos/dos.h"

int main() {
    char line[82];
    for (uint16_t row = 0; row < 25; ++row) {
        uint16_t length = 0;
        for (uint16_t column = 0; column < 80; ++column) {
            line[column] = static_cast<char>(
                far_read_byte(0xB800, static_cast<uint16_t>((row * 80 + column) * 2)));
            if (line[column] != ' ' && line[column] != 0)
                length = static_cast<uint16_t>(column + 1);
        }
        line[length] = '\n';
        line[length + 1] = 0;
        write_stdout(line);
    }
    return 0;
}
