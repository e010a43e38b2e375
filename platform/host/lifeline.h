// SPDX-License-Identifier: MIT
// How a program that the menu runs knows that the menu still lives: the
// menu holds the writing end of a pipe whose reading end the child inherits
// (its number in TUNBOX_MENU_LIFELINE). When the menu is gone, however it
// went (SIGKILL included), the pipe's far end is closed, and the player
// stops its song as a request to end would.
#pragma once

#include <spawn.h>

#include <string>
#include <vector>

namespace pc {

// The menu's side, before it starts a child: the pipe is made, its reading
// end left open for the child and named in `environment`. False when no
// pipe could be made (the child then runs without one).
bool lifeline_hand_to_child(std::vector<std::string> &environment);
// Once the child has started: the menu keeps only the writing end.
void lifeline_child_started();
// Once the child's job has ended: the pipe goes.
void lifeline_child_ended();

// The child's side: whether the program was started by a menu that has gone
// since. Looks at the pipe at most every few milliseconds of wall time.
bool lifeline_menu_gone();

} // namespace pc
