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
#include "tools/analysis/resample.h"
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

std::string copy_to_standard_output(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot read " + path + ": " + strerror(errno);
    uint8_t block[65536];
    std::string failure;
    for (;;) {
        ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure = "cannot read " + path + ": " + strerror(errno);
        if (got <= 0) break;
        if (!write_all(1, block, static_cast<size_t>(got))) {
            failure = std::string("cannot write standard output: ") + strerror(errno);
            break;
        }
    }
    close(fd);
    return failure;
}

pc::SampleSinkOpener standard_output_stream(int rate) {
    return [rate](int from_rate, std::string &error) {
        std::unique_ptr<pc::SampleSink> stream =
            pc::open_wav_stream(1, "standard output", rate > 0 ? rate : from_rate);
        return rate > 0 ? open_resampler(std::move(stream), from_rate, rate, error)
                        : std::move(stream);
    };
}

namespace {
void note_broken_pipe(int) {}
} // namespace

BrokenPipeAsFailure::BrokenPipeAsFailure() {
    struct sigaction noted = {};
    noted.sa_handler = note_broken_pipe;
    sigemptyset(&noted.sa_mask);
    noted.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &noted, &saved_);
}

BrokenPipeAsFailure::~BrokenPipeAsFailure() { sigaction(SIGPIPE, &saved_, nullptr); }

bool standard_output_closed(const std::string &failure) {
    return failure.find(strerror(EPIPE)) != std::string::npos;
}

} // namespace songtool
