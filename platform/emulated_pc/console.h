// SPDX-License-Identifier: MIT
// The console: keys from the terminal (or placed on virtual time by tests)
// and the end of the program, which puts the terminal and the card's
// outputs in order on every way out.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace pc {

// Whether a key is waiting now (no idle step).
bool key_waiting();
// Takes the next key (0 when none waits).
uint8_t take_key();

// Puts everything in order before the process ends: the card's outputs are
// finished and kept (or dropped), the terminal restored, standard output
// flushed. False when an output could not be written. Only the first call
// acts on the outputs.
bool machine_shutdown(bool keep_outputs);

// Whether the card's files may take their targets' places: not when the
// break ended a render early (whole_outputs_variable).
bool console_outputs_kept();
// Whether the console is the host's (console_use_host).
bool console_uses_host();

struct PlacedKey {
    uint64_t time;
    uint8_t character;
};

// The keys placed on virtual time, and whether the host's terminal, standard
// output and break are the program's.
struct Console {
    std::deque<PlacedKey> placed;       // in order of time
    uint64_t next_terminal_look_ns = 0; // in fast mode, after a look that found no key
    bool host = true;
    std::string output;  // standard output, kept while the host is not used
    bool broken = false; // the break was taken as an Escape key
};

} // namespace pc
