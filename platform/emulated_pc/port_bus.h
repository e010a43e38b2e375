// SPDX-License-Identifier: MIT
// The port bus: port_in and port_out reach the device at the port, each
// access one clock of virtual time and an instruction boundary.
#pragma once

namespace pc {

// Power-on: no log, no read hook.
void bus_reset();

} // namespace pc
