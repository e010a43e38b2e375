// SPDX-License-Identifier: MIT
// An import whose level is placed so that the integrated loudness of its
// render (EBU R 128, measured with libebur128 on our chip's sound of the
// real player's run) comes to the shipped songs' -23 LUFS, where the chip's
// range allows: the song is imported, played and measured, then imported
// again with the gain that brings it there, until it is within half a unit
// or the loudest notes, at the top of the chip's range, hold it back. The
// gain moves every note alike, so that which notes sound, and where, stays.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/midi_import/midi_import.h"

namespace songtool {

inline constexpr double loudness_target = -23;

// As import_midi, and when `options.level` is set the level placed; the
// report's gain_db and loudness say what was done and where it came.
ImportResult import_levelled(const std::vector<uint8_t> &midi, const ImportOptions &options);

} // namespace songtool
