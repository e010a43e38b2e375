// SPDX-License-Identifier: MIT
// A register log of one or two OPL chips, whatever file it came from: its
// writes in order, each with its time on the log's own grid (44,100 Hz for
// VGM, milliseconds for DBRAWOPL, the game's rate for IMF), its length, its
// loop and its tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulated_pc/gd3_tag.h"
#include "ym3812/chip.h"

namespace songtool {

struct LogWrite {
    uint64_t time = 0; // in the log's time units from its start
    uint8_t chip = 0;  // 0, or 1 for the second chip
    uint8_t reg = 0;
    uint8_t value = 0;
};

struct RegisterLog {
    std::string format;                       // "VGM 1.51", "DBRAWOPL 2.0", "IMF type 1"
    uint32_t clock = ym3812::master_clock_hz; // the chips' master clock in Hz
    uint32_t time_rate = 44100;               // the log's time units a second
    int chips = 1;                            // 1, or 2 played side by side
    std::string chip_name = "YM3812";         // what the file says it plays
    bool wave_select = true;                  // false for a YM3526, which has none
    std::vector<LogWrite> writes;             // in the order the file gives them
    uint64_t length = 0;                      // in time units, to the file's end
    bool loops = false;                       // the file repeats from a point
    size_t loop_write = 0;                    // the first write of the repeated part
    uint64_t loop_time = 0;                   // where the repeated part begins
    std::vector<std::string> skipped;         // what the file holds that is not played
    pc::Gd3Fields tag;                        // title, game, system, author, date ...
};

// The file's register log, told by its content (VGM plain or compressed,
// DBRAWOPL) or for IMF by its name; `imf_rate` is an IMF file's ticks a
// second, which the file does not say. Throws std::runtime_error with what
// is wrong with a file that is none of these or is damaged. An `imf_rate`
// of 0 is 700 for a file named .wlf (the games that name them so play them
// at that rate), else 560.
RegisterLog read_register_log(const std::string &path, uint32_t imf_rate);

} // namespace songtool
