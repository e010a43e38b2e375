// SPDX-License-Identifier: MIT
#include "new_file_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc {

std::string why_file_cannot_be_made(const std::string &path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return strerror(EISDIR);
        std::string why = why_not_written_in_place(info.st_mode);
        if (!why.empty()) return why;
    } else if (errno == ELOOP) {
        return strerror(ELOOP); // symbolic links that go round
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    if (stat(folder.c_str(), &info) != 0) return strerror(errno);
    if (!S_ISDIR(info.st_mode)) return strerror(ENOTDIR);
    if (access(folder.c_str(), W_OK) != 0) return strerror(errno);
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest > 0 && path.size() - (slash == std::string::npos ? 0 : slash + 1) > size_t(longest))
        return strerror(ENAMETOOLONG);
    return "";
}

std::string why_not_written_in_place(mode_t mode) {
    if (S_ISFIFO(mode)) return "is a pipe, which cannot seek back to write the header";
    if (S_ISSOCK(mode)) return "is a socket, which cannot seek back to write the header";
    return "";
}

const char *why_not_a_file(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is a named pipe, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    return "is not a regular file";
}

} // namespace pc
