// SPDX-License-Identifier: MIT
// The card's sound outputs in the page. The module itself opens neither a
// sound device nor a sound file: the page plays and saves the samples that
// the module renders for it (web_api.cpp), so the player runs with its
// outputs set to none, and a request for another says why it cannot be.
#include "platform/emulated_pc/sound_device_sink.h"
#include "platform/emulated_pc/sound_file_sink.h"
#include "platform/host/host_wait.h"

namespace pc {

namespace {

const char not_here[] = "the page plays the sound itself";

} // namespace

std::unique_ptr<SampleSink> open_sound_device(std::string &error) {
    error = not_here;
    return nullptr;
}

std::string sound_device_problem() { return not_here; }

std::unique_ptr<SampleSink> open_sound_file(const std::string &, SoundFileFormat,
                                            std::string &error, int, int, const SoundFileTags &) {
    error = not_here;
    return nullptr;
}

// The player runs in fast mode in the page, so the machine never waits for
// the wall clock or a device.
void host_wait(uint64_t, int) {}

} // namespace pc
