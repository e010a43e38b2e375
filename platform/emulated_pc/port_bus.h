// SPDX-License-Identifier: MIT
// The port bus: port_in and port_out reach the device at the port, each
// access one clock of virtual time and an instruction boundary.
#pragma once

#include <vector>

#include "emulated_pc.h"

namespace pc {

// Power-on: no log, no read hook.

// The bus's log of accesses, and the hook that may answer a read.
struct Bus {
    bool logging = false;
    std::vector<PortAccess> accesses;
    PortReadHook read_hook;
};

} // namespace pc
