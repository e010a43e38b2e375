// Whether a file could be made at a path, told before anything is made.
#pragma once

#include <string>

namespace pc {

// Why no file could be made at `path`, in the system's words (no such
// folder, no permission to write in it, a folder of that name), or an empty
// text when one can. Nothing is created.
std::string why_file_cannot_be_made(const std::string &path);

} // namespace pc
