// SPDX-License-Identifier: MIT
// songtool's render of register logs, as a multiple of real time: the
// workload register log (60 s of nine busy channels, rhythm mode in its
// second half) written as a VGM file, a compressed one, DBRAWOPL 0.1 and
// 2.0 captures and an IMF file, each rendered into a WAV file by the chip
// model, as `songtool render` does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "register_log.h"
#include "tools/register_logs/gzip_data.h"
#include "tools/register_logs/log_render.h"
#include "tools/song_files/song_file.h"
#include "tools/song_files/temporary_output.h"

namespace {

using Bytes = std::vector<uint8_t>;

void append(Bytes &b, std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes)
        b.push_back(byte);
}

void append_le(Bytes &b, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

const ym3812_log::RegisterLog &workload() {
    static ym3812_log::RegisterLog log;
    if (log.writes.empty() && !ym3812_log::read_register_log(YM3812_WORKLOAD_LOG, log)) {
        fprintf(stderr, "cannot read %s\n", YM3812_WORKLOAD_LOG);
        exit(1);
    }
    return log;
}

// The workload's times (chip samples) on a grid of `rate` a second.
uint64_t on_grid(uint64_t sample, uint64_t rate) { return sample * rate * 72 / 3579545; }

// Each write with the waits of the grid before it, in a format's own words.
template <typename Wait, typename Write> void write_stream(uint64_t rate, Wait wait, Write write) {
    uint64_t at = 0;
    for (const ym3812_log::Write &w : workload().writes) {
        const uint64_t time = on_grid(w.sample, rate);
        if (time > at) wait(time - at);
        at = time;
        write(w.reg, w.value);
    }
    if (on_grid(workload().end, rate) > at) wait(on_grid(workload().end, rate) - at);
}

Bytes vgm() {
    Bytes data;
    write_stream(
        44100,
        [&](uint64_t n) {
            for (; n > 0; n -= std::min<uint64_t>(n, 65535)) {
                data.push_back(0x61);
                append_le(data, static_cast<uint32_t>(std::min<uint64_t>(n, 65535)), 2);
            }
        },
        [&](uint8_t reg, uint8_t value) {
            append(data, {0x5A, reg, value});
        });
    data.push_back(0x66);
    Bytes b = {'V', 'g', 'm', ' '};
    append_le(b, static_cast<uint32_t>(0x100 + data.size() - 4), 4);
    append_le(b, 0x151, 4);
    b.resize(0x34);
    append_le(b, 0x100 - 0x34, 4);
    b.resize(0x50);
    append_le(b, 3579545, 4);
    b.resize(0x100);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes vgz() { return songtool::gzip(vgm()); }

Bytes dro_0_1() {
    Bytes data;
    write_stream(
        1000,
        [&](uint64_t n) {
            for (; n > 0; n -= std::min<uint64_t>(n, 65536)) {
                data.push_back(0x01);
                append_le(data, static_cast<uint32_t>(std::min<uint64_t>(n, 65536) - 1), 2);
            }
        },
        [&](uint8_t reg, uint8_t value) {
            if (reg <= 0x04) data.push_back(0x04);
            append(data, {reg, value});
        });
    Bytes b = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L', 0, 0, 1, 0};
    append_le(b, 60000, 4);
    append_le(b, static_cast<uint32_t>(data.size()), 4);
    append_le(b, 0, 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes dro_2_0() {
    Bytes map, pairs;
    uint8_t code[256] = {};
    write_stream(
        1000,
        [&](uint64_t n) {
            for (; n >= 256; n -= std::min<uint64_t>(n / 256, 256) * 256)
                pairs.insert(pairs.end(),
                             {0x7F, static_cast<uint8_t>(std::min<uint64_t>(n / 256, 256) - 1)});
            if (n > 0) append(pairs, {0x7E, static_cast<uint8_t>(n - 1)});
        },
        [&](uint8_t reg, uint8_t value) {
            if (code[reg] == 0) {
                map.push_back(reg);
                code[reg] = static_cast<uint8_t>(map.size());
            }
            append(pairs, {static_cast<uint8_t>(code[reg] - 1), value});
        });
    Bytes b = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L', 2, 0, 0, 0};
    append_le(b, static_cast<uint32_t>(pairs.size() / 2), 4);
    append_le(b, 60000, 4);
    append(b, {0, 0, 0, 0x7E, 0x7F, static_cast<uint8_t>(map.size())});
    b.insert(b.end(), map.begin(), map.end());
    b.insert(b.end(), pairs.begin(), pairs.end());
    return b;
}

// An IMF file of type 1 at 560 Hz: each unit's delay is the wait after it.
Bytes imf() {
    Bytes units;
    write_stream(
        560,
        [&](uint64_t n) {
            while (n > 0) {
                // A wait longer than one delay holds goes on in units that
                // write 0 to register 0.
                const size_t last = units.size();
                if (last == 0 || (units[last - 2] | units[last - 1]) != 0)
                    append(units, {0, 0, 0, 0});
                const uint32_t delay = static_cast<uint32_t>(std::min<uint64_t>(n, 65535));
                units[units.size() - 2] = static_cast<uint8_t>(delay);
                units[units.size() - 1] = static_cast<uint8_t>(delay >> 8);
                n -= delay;
            }
        },
        [&](uint8_t reg, uint8_t value) {
            append(units, {reg, value, 0, 0});
        });
    // The length word, then the units.
    Bytes b(units.size() + 2);
    b[0] = static_cast<uint8_t>(units.size());
    b[1] = static_cast<uint8_t>(units.size() >> 8);
    std::copy(units.begin(), units.end(), b.begin() + 2);
    return b;
}

void render_format(benchmark::State &state, Bytes (*make)(), const char *name) {
    songtool::TemporaryOutput log(name), wav(".wav");
    songtool::write_file(log.path, make());
    songtool::LogRenderRequest request;
    request.log_path = log.path;
    request.output = wav.path;
    request.loops = 0;
    request.tell_skipped = false;
    for (auto _ : state) {
        const std::string failure = songtool::render_register_log(request);
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    }
    const double seconds = double(workload().end) / ym3812::sample_rate_hz;
    state.counters["x_real_time"] =
        benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(render_format, vgm, vgm, ".vgm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_format, vgz, vgz, ".vgz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_format, dro_0_1, dro_0_1, ".dro")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_format, dro_2_0, dro_2_0, ".dro")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_format, imf, imf, ".imf")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
