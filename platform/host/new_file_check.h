// SPDX-License-Identifier: MIT
// Whether a file could be made at a path, told before anything is made.
#pragma once

#include <sys/types.h>

#include <string>

namespace pc {

// Why no file could be made at `path`, in the system's words (no such
// folder, no permission to write in it, a folder of that name, a pipe or a
// socket of that name, symbolic links that go round, a name too long for
// the folder), or an empty text when one can. Nothing is created.
std::string why_file_cannot_be_made(const std::string &path);

// Why an existing file of kind `mode` cannot take an output written in
// place: a pipe or a socket cannot seek back to the header, which is
// written last. Empty for the other kinds.
std::string why_not_written_in_place(mode_t mode);

// What a path of kind `mode` that is not a regular file is ("is a named
// pipe, not a file"), said where only a file is read.
const char *why_not_a_file(mode_t mode);

// What is said of a device that turns out not to seek.
inline constexpr const char *device_cannot_seek =
    "is a device that cannot seek back to write the header";

} // namespace pc
