// SPDX-License-Identifier: MIT
// The progress line of an export on standard error: how far it has got of
// `total` seconds (0: not known), drawn over its last showing.
#pragma once

namespace songtool {

void show_progress(double done, double total);

} // namespace songtool
