// SPDX-License-Identifier: MIT
// What a menu that cannot play says when it starts: a tune chosen there
// would only fail, so the menu tells at once, below its prompt, what is
// missing and what to do.
#pragma once

namespace pc {

// Looks for the player (when the host's shell is the command interpreter),
// for the thirteen song files of the system, and at the outputs that
// TUNBOX_OUTPUT chooses, as a tune's player would find them, and shows a
// notice for each that is missing.
void tell_what_keeps_tunes_from_playing();

} // namespace pc
