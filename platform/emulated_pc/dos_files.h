// SPDX-License-Identifier: MIT
// The DOS file and memory services.
#pragma once

#include <string>

namespace pc {

// The file that dos_open_read opened last (a program that plays a song
// opens the song alone), as it was found; empty before.
const std::string &last_opened_file();

// Power-on: every memory block released, no fault pending.
// Gives back every block handed out (before a power-on).
void dos_release_blocks();

// Every block handed out, as DOS keeps its memory arena: released at
// power-on (machine_reset) and by the end of the program. A plain array, so
// that the blocks stay reachable until the process is gone.
inline constexpr int dos_block_capacity = 16;

struct Dos {
    bool fail_next_allocation = false;
    std::string last_opened;
    void *blocks[dos_block_capacity] = {};
    int block_count = 0;
    char open_error[80] = ""; // why the last open failed, as dos_open_error tells it
};

} // namespace pc
