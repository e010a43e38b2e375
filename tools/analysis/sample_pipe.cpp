// SPDX-License-Identifier: MIT
#include "tools/analysis/sample_pipe.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/emulated_pc/wav_file_sink.h"

namespace songtool {

SamplePipe::SamplePipe(int fd, std::unique_ptr<pc::SampleSink> sink)
    : fd_(fd), sink_(std::move(sink)), header_left_(pc::wav_header_bytes) {}

SamplePipe::~SamplePipe() { close_pipe(); }

void SamplePipe::close_pipe() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void SamplePipe::read_some() {
    if (fd_ < 0 || failed()) return;
    uint8_t bytes[64 * 1024 + 1];
    bytes[0] = odd_byte_;
    const size_t start = has_odd_byte_ ? 1 : 0;
    const ssize_t got = read(fd_, bytes + start, sizeof bytes - 1);
    if (got < 0 && errno == EINTR) return;
    if (got <= 0) {
        close_pipe();
        return;
    }
    size_t count = start + static_cast<size_t>(got), at = 0;
    const size_t header = static_cast<size_t>(std::min<uint64_t>(header_left_, count));
    header_left_ -= header;
    at += header;
    has_odd_byte_ = (count - at) % 2 != 0;
    if (has_odd_byte_) odd_byte_ = bytes[--count];
    int16_t samples[sizeof bytes / 2];
    const size_t taken = (count - at) / 2;
    memcpy(samples, bytes + at, taken * 2);
    sink_->take(samples, taken);
    samples_ += taken;
}

void SamplePipe::finish() {
    if (failed()) close_pipe();
    while (fd_ >= 0)
        read_some();
    if (sink_->failure().empty()) sink_->finish();
}

} // namespace songtool
