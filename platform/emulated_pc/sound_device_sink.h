// SPDX-License-Identifier: MIT
// The sound device, through SDL2, which is loaded when this output is
// chosen. SDL's audio stream converts the chip's rate to the device's; the
// converted sound waits in a ring that the device's callback empties on the
// sound library's thread. While the program waits at an idle point, the
// callback runs the machine itself as far as the sound it takes; elsewhere
// it wakes the machine once it has played as far as the machine waits for.
// Virtual time is paced by what the device has taken: it may run at most a
// latency target ahead of it.
#pragma once

#include <memory>
#include <string>

#include "sample_sink.h"

namespace pc {

// How far virtual time may run ahead of the sound that the device has taken
// (9 ms, one of its buffers): a key is heard within this much.
inline constexpr int sound_latency_ms = 9;

// Opens the default sound device and makes it pace the machine; on failure
// returns nullptr and sets `error`.
std::unique_ptr<SampleSink> open_sound_device(std::string &error);

// Why the default sound device cannot be opened, or an empty text when it
// can: the device is opened and closed again at once.
std::string sound_device_problem();

} // namespace pc
