// SPDX-License-Identifier: MIT
// The card's outputs, chosen by a comma-separated list as TUNBOX_OUTPUT
// gives it: sound, wav:PATH, flac:PATH, vgm:PATH, wav-stream:FD (a WAV
// stream to an inherited descriptor, a pipe), none, and raw, which gives
// the sound outputs the chip's own digital output in place of the card's
// (the output stage's high-pass left out).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "card_output.h"

namespace pc {

struct OpenedOutputs {
    std::vector<std::unique_ptr<CardOutput>> outputs;
    bool real_time = false; // a sound device paces the run
    std::string error;      // set when an output could not be opened
};

// The outputs when TUNBOX_OUTPUT is not set.
inline constexpr const char *default_outputs = "sound";

// Set to 1 by a program that runs the player to render a song (songtool):
// the card's files then take their targets' places only when the song was
// not ended early by the break (which also comes when that program ends,
// however it ends), so that an earlier file stays unless the render is whole.
inline constexpr const char *whole_outputs_variable = "TUNBOX_WHOLE_OUTPUTS";

// An output that is the file `song` (when given) is refused with the rest.
OpenedOutputs open_outputs(const std::string &output_list, const std::string &song = "");

// Why the outputs of the list could not be opened, in the words of
// open_outputs, or an empty text when they can; told before a program
// opens them, and nothing is made. Files are looked for from `folder`
// (empty: the working folder); the sound device is opened and closed again.
std::string outputs_problem(const std::string &output_list, const std::string &folder = "");

// A problem with the outputs and what to do: choose another.
std::string output_advice(const std::string &problem);

} // namespace pc
