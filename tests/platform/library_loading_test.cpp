// SPDX-License-Identifier: MIT
// The sound and sound-file libraries are loaded only by the outputs that
// need them: the player, run with each kind of output, loads what that
// output needs and nothing more (as the dynamic linker reports with
// LD_DEBUG), and a library that is missing is named with its package.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/shared_library.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"

namespace {

// The libraries that the player loaded while it played a song of one note
// with `outputs`, as the dynamic linker lists them on standard error.
std::string libraries_loaded(const std::string &outputs) {
    ScratchFolder folder;
    std::string song = folder.write(
        "song.dat", std::vector<uint8_t>{'M', 'T', 'h',  'd',  0,   0,   0,    6,    0,    1,
                                         0,   1,   0,    96,   'M', 'T', 'r',  'k',  0,    0,
                                         0,   8,   0x00, 0x90, 60,  100, 0x00, 0xFF, 0x2F, 0x00});
    ProgramResult run = run_program(TUNBOX_PATH, {song},
                                    {{"TUNBOX_OUTPUT", outputs},
                                     {"SDL_AUDIODRIVER", "disk"},
                                     {"SDL_DISKAUDIOFILE", "/dev/null"},
                                     {"LD_DEBUG", "files"}});
    EXPECT_EQ(run.status, 0) << outputs;
    return run.err;
}

TEST(LibraryLoading, EachOutputLoadsOnlyWhatItNeeds) {
    ScratchFolder folder;
    std::string wav = folder.path("out.wav"), flac = folder.path("out.flac");
    struct Case {
        std::string outputs;
        bool sound, sound_file;
    } cases[] = {
        {"none", false, false},
        {"vgm:/dev/null", false, false},
        {"wav:" + wav, false, false}, // written by us
        {"flac:" + flac, false, true},
        // The sound library may bring the sound-file library in itself.
        {"sound", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.outputs);
        std::string listed = libraries_loaded(c.outputs);
        ASSERT_NE(listed.find("libc.so.6"), std::string::npos) << "no log of the libraries";
        EXPECT_EQ(listed.find("libSDL2") != std::string::npos, c.sound);
        if (!c.sound) {
            EXPECT_EQ(listed.find("libsndfile") != std::string::npos, c.sound_file);
        }
    }
}

TEST(LibraryLoading, AMissingLibraryIsNamedWithItsPackage) {
    std::string error;
    EXPECT_EQ(pc::load_shared_library("libtunbox-absent.so.7", "libtunbox-absent7", error),
              nullptr);
    EXPECT_NE(error.find("libtunbox-absent.so.7 cannot be loaded"), std::string::npos) << error;
    EXPECT_NE(error.find("Debian's package libtunbox-absent7"), std::string::npos) << error;
}

} // namespace
