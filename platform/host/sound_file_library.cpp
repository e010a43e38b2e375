// SPDX-License-Identifier: MIT
#include "sound_file_library.h"

#include "shared_library.h"

namespace pc {

namespace {

bool bind_all(void *library, SoundFileLibrary &sndfile, std::string &error) {
#define BIND(name) bind_shared_function(library, #name, sndfile.name, error)
    return BIND(sf_open) && BIND(sf_open_virtual) && BIND(sf_close) && BIND(sf_strerror) &&
           BIND(sf_error_number) && BIND(sf_command) && BIND(sf_write_short) &&
           BIND(sf_readf_float) && BIND(sf_set_string);
#undef BIND
}

} // namespace

const SoundFileLibrary *sound_file_library(std::string &error) {
    return load_library_once<SoundFileLibrary>("the sound-file library", "libsndfile.so.1",
                                               "libsndfile1", bind_all, error);
}

} // namespace pc
