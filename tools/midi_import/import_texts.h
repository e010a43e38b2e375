// SPDX-License-Identifier: MIT
// The texts of an import's report (import_summary and describe_import in
// midi_import.h), and the times they give.
#pragma once

#include <string>

namespace songtool {

// Minutes and seconds to the millisecond ("1:02.345"); a file's times may
// come to years, told in minutes.
std::string seconds_text(double s);

} // namespace songtool
