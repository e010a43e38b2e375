#include "program_folder.h"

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

} // namespace pc
