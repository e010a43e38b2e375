// SPDX-License-Identifier: MIT
// The sound-file library (libsndfile) for WAV and FLAC files, loaded when
// such a file is to be written or read.
#pragma once

#include <sndfile.h>

#include <string>

namespace pc {

struct SoundFileLibrary {
    decltype(&::sf_open) sf_open;
    decltype(&::sf_open_virtual) sf_open_virtual;
    decltype(&::sf_close) sf_close;
    decltype(&::sf_strerror) sf_strerror;
    decltype(&::sf_error_number) sf_error_number;
    decltype(&::sf_command) sf_command;
    decltype(&::sf_write_short) sf_write_short;
    decltype(&::sf_readf_float) sf_readf_float;
    decltype(&::sf_set_string) sf_set_string;
};

// The library, loaded at the first call and kept for the rest of the run;
// nullptr with `error` set when it cannot be loaded.
const SoundFileLibrary *sound_file_library(std::string &error);

} // namespace pc
