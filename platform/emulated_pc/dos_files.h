// SPDX-License-Identifier: MIT
// The DOS file and memory services.
#pragma once

#include <string>

namespace pc {

// The file that dos_open_read opened last (a program that plays a song
// opens the song alone), as it was found; empty before.
const std::string &last_opened_file();

// Power-on: every memory block released, no fault pending.
void dos_reset();

} // namespace pc
