// SPDX-License-Identifier: MIT
// The texts of an import's report (import_summary and describe_import in
// midi_import.h), and the times they give.
#pragma once

#include <string>

namespace songtool {

// Minutes and seconds to the millisecond ("1:02.345"); a file's times may
// come to years, told in minutes.
std::string seconds_text(double s);

struct ImportReport;
// "levelled by +4.5 dB to -23.0 LUFS", and when the chip's range held the
// level back, that this is the loudest the song plays.
std::string level_text(const ImportReport &report);

} // namespace songtool
