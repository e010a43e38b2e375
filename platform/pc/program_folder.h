// The folder that holds the running program, where its companions sit: the
// player beside the menu, and beside the song tools.
#pragma once

#include <string>

namespace pc {

// The folder of the running program's file ("/" for one at the root); empty
// when the host cannot tell.
std::string program_folder();

} // namespace pc
