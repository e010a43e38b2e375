// SPDX-License-Identifier: MIT
// The command interpreter, run as a child program.
#pragma once

#include <string>

namespace pc {

// The folder that a child program runs in: empty for the working folder,
// when the menu may write there; else the user's state folder for the
// programs ($XDG_STATE_HOME/tunbox, or ~/.local/state/tunbox), made when
// missing.
std::string child_folder();

// The PATH of a child program: the folder of the running program first, so
// that the player beside the menu is found, then the menu's own PATH.
std::string child_search_path();

// The failure that the next start meets (0: none), as a test asks.
struct Command {
    int fail_next_start = 0;
};

} // namespace pc
