// SPDX-License-Identifier: MIT
// The player's texts on standard output, which reach formset.dat when the
// menu runs the player. What it says on standard error (how to use it, why a
// file cannot be read) stays on the screen and is its own.
#pragma once

// No card answers at the port.
constexpr char board_not_found_text[] = "\nAdlib board not found!";
// The song file cannot be opened, read or taken.
constexpr char cannot_read_text[] = "Can't read file.\n";
constexpr char too_large_text[] = "File too large.\n";
constexpr char no_memory_text[] = "Insufficient memory available for reading input file.\n";
// When the song starts, and when it has played to its end (not after Escape).
constexpr char playing_text[] = "\n                                      \n";
constexpr char played_to_end_text[] = "    \n";
