// SPDX-License-Identifier: MIT
#include "tools/standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/emulated_pc/wav_file_sink.h"
#include "platform/features/file_kind.h"
#include "platform/features/song_search.h"
#include "tools/song_files/song_file.h"

namespace songtool {

namespace {

// What the bytes are, as an ending that says so to whoever reads the
// scratch file's name (an IMF file, which has no signature, is not told).
std::string ending_of(const std::vector<uint8_t> &bytes) {
    switch (pc::file_kind(bytes, "")) {
    case pc::FileKind::midi:
        return ".mid";
    case pc::FileKind::vgm:
        return ".vgm";
    case pc::FileKind::gzip_vgm:
        return ".vgz";
    case pc::FileKind::dro:
        return ".dro";
    default:
        return ".dat";
    }
}

bool write_all(int fd, const uint8_t *bytes, size_t count) {
    while (count > 0) {
        ssize_t wrote = write(fd, bytes, count);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes += wrote;
        count -= static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace

std::string input_path(const std::string &name, std::unique_ptr<TemporaryOutput> &copy) {
    if (name != standard_stream) return pc::song_path(name);
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        ssize_t got = read(0, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw std::runtime_error(std::string("cannot read standard input: ") + strerror(errno));
        if (got == 0) break;
        bytes.insert(bytes.end(), block, block + got);
    }
    copy = std::make_unique<TemporaryOutput>(ending_of(bytes));
    write_file(copy->path, bytes);
    return copy->path;
}

std::string copy_to_standard_output(const std::string &path, bool wav) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot read " + path + ": " + strerror(errno);
    // A reader that is gone fails the write with EPIPE instead of ending
    // songtool before it has removed its scratch files.
    struct sigaction ignore = {}, saved = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    uint8_t block[65536];
    std::string failure;
    for (bool header = wav;;) {
        ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure = "cannot read " + path + ": " + strerror(errno);
        if (got <= 0) break;
        if (header && got >= static_cast<ssize_t>(pc::wav_header_bytes))
            pc::make_stream_header(block);
        header = false;
        if (!write_all(1, block, static_cast<size_t>(got))) {
            failure = std::string("cannot write standard output: ") + strerror(errno);
            break;
        }
    }
    sigaction(SIGPIPE, &saved, nullptr);
    close(fd);
    return failure;
}

bool standard_output_closed(const std::string &failure) {
    return failure.find(strerror(EPIPE)) != std::string::npos;
}

} // namespace songtool
