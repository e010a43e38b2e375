// SPDX-License-Identifier: MIT
// The song menu: the list of thirteen tunes, the letter that plays one
// through the command interpreter, and the credits that end the program.
#pragma once

#include "platform/platform.h"

// Runs the menu from its first screen to its end; returns the program's
// exit status: 0 after the credits, 1 when the command interpreter could not
// be started (after its message and one key).
int songmenu_main();
