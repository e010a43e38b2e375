// SPDX-License-Identifier: MIT
// The operator output table, evaluated once, at compile time.
#include "ym3812/tables.h"

namespace ym3812 {

constinit const OutputTable output_table{};

} // namespace ym3812
