// SPDX-License-Identifier: MIT
#include "tools/song_files/temporary_output.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace songtool {

TemporaryOutput::TemporaryOutput(const std::string &ending) {
    const char *tmp = getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/songtool-XXXXXX";
    if (!mkdtemp(folder_.data())) throw std::runtime_error("cannot make a scratch folder");
    path = folder_ + "/file" + ending;
}

TemporaryOutput::~TemporaryOutput() {
    unlink(path.c_str());
    rmdir(folder_.c_str());
}

} // namespace songtool
