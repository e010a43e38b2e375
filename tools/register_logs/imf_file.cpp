// SPDX-License-Identifier: MIT
#include "tools/register_logs/imf_file.h"

#include <stdexcept>
#include <string>

namespace songtool {

RegisterLog read_imf(const std::vector<uint8_t> &b, uint32_t rate) {
    RegisterLog log;
    log.time_rate = rate;
    // A type 0 file begins with a unit that writes 0 to register 0, so its
    // first word is 0; in type 1 it is the length of the units that follow.
    const size_t length = b.size() >= 2 ? size_t{b[0]} | size_t{b[1]} << 8 : 0;
    size_t at = 0, end = b.size();
    if (length != 0 && length + 2 <= b.size()) {
        log.format = "IMF type 1";
        at = 2;
        end = 2 + length;
    } else {
        log.format = "IMF type 0";
    }
    if (end - at < 4) throw std::runtime_error("is an IMF file without a register write");
    uint64_t time = 0;
    for (; at + 4 <= end; at += 4) {
        log.writes.push_back({time, 0, b[at], b[at + 1]});
        time += b[at + 2] | b[at + 3] << 8;
    }
    log.length = time;
    return log;
}

} // namespace songtool
