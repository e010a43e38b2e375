// SPDX-License-Identifier: MIT
#include "wall_clock.h"

#include <time.h>

namespace pc {

uint64_t wall_clock_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

} // namespace pc
