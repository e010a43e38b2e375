// SPDX-License-Identifier: MIT
// The folder that holds the running program, where its companions sit: the
// player beside the menu, and beside the song tools; and what it was given.
#pragma once

#include <string>

namespace pc {

// The folder of the running program's file ("/" for one at the root); empty
// when the host cannot tell.
std::string program_folder();

// The running program's first argument (the player's song file); empty when
// it has none or the host cannot tell.
std::string first_program_argument();

} // namespace pc
