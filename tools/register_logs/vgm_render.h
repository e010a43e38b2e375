// SPDX-License-Identifier: MIT
// The sound of a VGM file's YM3812, rendered by our chip model: any VGM
// with the chip, ours or from elsewhere. The chip runs at the clock that the
// file gives it, one sample every 72 of its clocks, each register write
// placed before the chip's sample that its time on the file's grid falls
// in. The file plays once to its end marker: a loop is not repeated.
#pragma once

#include <string>

#include "platform/emulated_pc/sample_sink.h"
#include "tools/register_logs/vgm_file.h"

namespace songtool {

// Renders the YM3812 of a VGM file's chip part into `sink`, at the part's
// own rate, through the card's output stage unless `raw`, until its end or
// until `stopped` (when given) says so at a block; the sink is not finished.
void render_vgm_part(const VgmChipPart &part, pc::SampleSink &sink, bool raw = false,
                     bool (*stopped)() = nullptr);

// Renders the file's YM3812 into a WAV or FLAC file (`kind` "wav" or
// "flac"), through the card's output stage unless `raw`; returns an empty
// text, or what went wrong. A file that lasts
// longer than `longest_seconds`, or whose chip's clock makes more samples
// than that at the chip's own clock, is refused: a few kilobytes of long
// waits, or a clock of a gigahertz, would otherwise fill the disk.
// The break, SIGTERM and SIGHUP stop the render and fail it ("the render was
// ended by ...; nothing was written"); a request that its parent ignores
// stays ignored.
std::string render_vgm(const std::string &vgm_path, const std::string &output,
                       const std::string &kind, double longest_seconds, bool raw = false);

// The request to end (a signal number) that failed the last VGM render, or
// 0; the caller, once it has cleaned up, ends by it.
int vgm_render_end_request();

} // namespace songtool
