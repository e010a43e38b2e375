// SPDX-License-Identifier: MIT
// A file of the given ending in a folder of its own under $TMPDIR (or
// /tmp), both removed when it goes: for a render that is read back and
// thrown away, a capture made alongside an export, a song converted for one
// run of the player.
#pragma once

#include <string>

namespace songtool {

class TemporaryOutput {
  public:
    // Throws std::runtime_error when no folder can be made.
    explicit TemporaryOutput(const std::string &ending);
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput &) = delete;
    TemporaryOutput &operator=(const TemporaryOutput &) = delete;
    std::string path;

  private:
    std::string folder_;
};

} // namespace songtool
