// SPDX-License-Identifier: MIT
// A WAV file of the chip's samples, written by us: 16-bit PCM, mono or two
// interleaved channels, in the plain format (format tag 1) that every reader
// takes, with a JUNK chunk ahead of the format that keeps the room for
// RF64's ds64 chunk. A file whose sizes outgrow the 32 bits of a WAV file's
// becomes RF64 at its close; a smaller one stays plain WAV and keeps its
// texts in a LIST INFO chunk after the samples.
#pragma once

#include <memory>
#include <string>

#include "platform/host/output_file.h"
#include "sample_sink.h"
#include "sound_file_tags.h"

namespace pc {

// The bytes ahead of the first sample: RIFF, JUNK (ds64's room), fmt, data.
inline constexpr uint64_t wav_header_bytes = 12 + 8 + 28 + 8 + 16 + 8;

// Writes the header and takes the samples into `file`, `channels` of them
// a frame.
std::unique_ptr<SampleSink> open_wav_file(std::unique_ptr<OutputFile> file, int rate,
                                          int channels = 1, const SoundFileTags &tags = {});

// Writes a WAV stream to the open descriptor `fd` (a pipe), which is not
// sought back: the header first, with the open-ended sizes (all ones) that
// streaming readers take for RIFF and data, then the samples as they come.
// A write that fails is kept as the failure ("cannot write NAME: the
// system's reason"); the descriptor stays open.
std::unique_ptr<SampleSink> open_wav_stream(int fd, const std::string &name, int rate);

} // namespace pc
