// SPDX-License-Identifier: MIT
// The readers of register logs on fuzzed files, told by their content as
// songtool tells them (bytes of no kind are read as an IMF file, which has
// no signature): each reads a log or refuses the file with a
// std::runtime_error, and a log keeps its promises: writes in time order
// within its length, on its chips, a loop inside it.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/features/file_kind.h"
#include "tools/register_logs/dro_file.h"
#include "tools/register_logs/gzip_data.h"
#include "tools/register_logs/imf_file.h"
#include "tools/register_logs/vgm_file.h"

namespace {

void check(bool promise, const char *what) {
    if (promise) return;
    fprintf(stderr, "register_log_fuzz: %s\n", what);
    abort();
}

songtool::RegisterLog read(const std::vector<uint8_t> &bytes) {
    switch (pc::file_kind(bytes, "fuzzed.imf")) {
    case pc::FileKind::vgm:
        return songtool::read_vgm(bytes);
    case pc::FileKind::gzip_vgm:
        // A small limit keeps a fuzzed bomb from taking the run's memory.
        return songtool::read_vgm(songtool::gunzip(bytes, 16u << 20));
    case pc::FileKind::dro:
        return songtool::read_dro(bytes);
    case pc::FileKind::imf:
        return songtool::read_imf(bytes, 560);
    default:
        throw std::runtime_error("a song or a MIDI file");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    songtool::RegisterLog log;
    try {
        log = read(std::vector<uint8_t>(data, data + size));
    } catch (const std::runtime_error &) {
        return 0;
    }
    check(log.chips == 1 || log.chips == 2, "a log of neither one chip nor two");
    check(log.time_rate > 0 && log.clock > 0, "a log without a time grid or a clock");
    uint64_t time = 0;
    for (const songtool::LogWrite &w : log.writes) {
        check(w.time >= time && w.time <= log.length, "a write out of time order or past the end");
        check(w.chip < log.chips, "a write to a chip the log does not have");
        time = w.time;
    }
    if (log.loops) {
        check(log.loop_time < log.length, "a loop that begins at or past the end");
        check(log.loop_write <= log.writes.size(), "a loop past the last write");
    }
    return 0;
}
