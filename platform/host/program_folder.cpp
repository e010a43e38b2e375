// SPDX-License-Identifier: MIT
#include "program_folder.h"

#include <fcntl.h>
#include <unistd.h>

namespace pc {

std::string program_folder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string self(path, static_cast<size_t>(length));
    size_t slash = self.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : self.substr(0, slash);
}

std::string first_program_argument() {
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    // The arguments, each ended by a zero byte; the first is the program.
    std::string line;
    char part[4096];
    ssize_t got;
    while ((got = read(fd, part, sizeof part)) > 0)
        line.append(part, static_cast<size_t>(got));
    close(fd);
    size_t end = line.find('\0');
    if (end == std::string::npos || end + 1 >= line.size()) return {};
    return line.substr(end + 1, line.find('\0', end + 1) - end - 1);
}

} // namespace pc
