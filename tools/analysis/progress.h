// SPDX-License-Identifier: MIT
// How far an export has got, as a terminal shows it: a bar, the share done,
// the song's time done of its length, and the time left at the pace so far.
#pragma once

#include <cstdint>
#include <string>

namespace songtool {

// "[###############...............]  50% 0:25.5 of 0:51.0, 0:03.1 left" for
// `done` seconds of the song's `total`, reached in `elapsed` seconds of the
// export; the time done alone when the length is not known, and no time
// left before there is a pace to tell it by.
std::string progress_line(double done, double total, double elapsed);

// The progress line on standard error in place of the last one, the rest of
// the row cleared, for an export that began at `started_ms` on the wall clock.
void show_progress(double done, double total, uint64_t started_ms);

} // namespace songtool
