// The command interpreter, run as a child program.
#pragma once

namespace pc {

// Power-on: no failure of the next start pending.
void command_reset();

} // namespace pc
