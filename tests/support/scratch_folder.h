// SPDX-License-Identifier: MIT
// Scratch files for tests, in folders of their own under the build tree.
// Tests run in processes of their own, in parallel: no two of them ever
// write the same file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A folder of its own, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &folder() const { return folder_; }
    // The path of `name` in the folder, whether or not it exists.
    std::string path(const std::string &name) const { return folder_ + "/" + name; }
    // Writes the file `name` and returns its path.
    std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const;
    std::string write(const std::string &name, const std::string &text) const;
    // The names in the folder, hidden ones too, in order.
    std::vector<std::string> names() const;

  private:
    std::string folder_;
};

// A file in the scratch folder of this test process, which the first call
// makes and the end of the process removes.
std::string scratch_path(const std::string &name);
