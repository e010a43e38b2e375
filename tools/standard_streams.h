// SPDX-License-Identifier: MIT
// songtool's files named on the command line: "-" as standard input for a
// song, a MIDI file or a register log (told by their bytes), and as
// standard output for a render;
// any other song is found as tunbox finds one (the working folder, then
// TUNBOX_SONG_FOLDER, then the installed songs).
#pragma once

#include <signal.h>

#include <memory>
#include <string>

#include "platform/emulated_pc/sample_sink.h"
#include "tools/song_files/temporary_output.h"

namespace songtool {

// The name that stands for standard input or standard output.
inline constexpr const char *standard_stream = "-";

// The path to read the input `name` from. Standard input is read to its end
// into `copy`, a scratch file whose ending says what its bytes are (.vgm,
// .vgz, .dro, .mid, or .dat for a song file); throws std::runtime_error
// when it cannot.
std::string input_path(const std::string &name, std::unique_ptr<TemporaryOutput> &copy);

// Writes the file at `path` to standard output; an empty text, or what
// went wrong.
std::string copy_to_standard_output(const std::string &path);

// Opens standard output for a render's samples: a WAV stream, at `rate`
// through the resampler when given (0: at the samples' own rate).
pc::SampleSinkOpener standard_output_stream(int rate);

// While one lives, a reader of standard output that has gone fails a write
// with EPIPE, instead of ending songtool before it has removed its scratch
// files. SIGPIPE is caught, not ignored, so that the player started
// meanwhile takes it as a program in a pipeline does.
class BrokenPipeAsFailure {
  public:
    BrokenPipeAsFailure();
    ~BrokenPipeAsFailure();
    BrokenPipeAsFailure(const BrokenPipeAsFailure &) = delete;
    BrokenPipeAsFailure &operator=(const BrokenPipeAsFailure &) = delete;

  private:
    struct sigaction saved_;
};

// Whether that failure is a reader that has gone (a broken pipe): songtool
// then ends as a program in a pipeline does, by SIGPIPE, once it has
// cleared up.
bool standard_output_closed(const std::string &failure);

} // namespace songtool
