// SPDX-License-Identifier: MIT
// The samples that the player writes as a WAV stream (its wav-stream
// output) into a pipe, read as they come and handed to a sink: its header
// is passed over, the samples taken as whole 16-bit ones.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/emulated_pc/sample_sink.h"

namespace songtool {

class SamplePipe {
  public:
    // Takes the pipe's reading end, which it closes.
    SamplePipe(int fd, std::unique_ptr<pc::SampleSink> sink);
    ~SamplePipe();
    SamplePipe(const SamplePipe &) = delete;
    SamplePipe &operator=(const SamplePipe &) = delete;

    // The reading end while it is read; -1 once the stream has ended.
    // Once the sink has failed nothing more is read, but the pipe stays
    // open until finish: the player, stopped meanwhile, never writes into
    // a broken pipe and never tells of one.
    int fd() const { return fd_; }
    // Reads what the pipe holds now, once it is readable.
    void read_some();
    // Reads the rest, to the stream's end, and finishes the sink; after a
    // failed sink only closes the pipe.
    void finish();
    uint64_t samples() const { return samples_; }
    bool failed() const { return !sink_->failure().empty(); }
    pc::SampleSink &sink() { return *sink_; }

  private:
    void close_pipe();

    int fd_;
    std::unique_ptr<pc::SampleSink> sink_;
    uint64_t header_left_;
    uint8_t odd_byte_ = 0;
    bool has_odd_byte_ = false;
    uint64_t samples_ = 0;
};

} // namespace songtool
