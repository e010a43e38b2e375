// SPDX-License-Identifier: MIT
// Throughput of the chip model, in samples per second and as a multiple of
// real time: the workload register log (60 s of nine busy channels, rhythm
// mode in its second half) through either renderer, and steady held notes
// on 1 to 9 channels, in rhythm mode, and with every channel silent.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "register_log.h"
#include "ym3812/chip.h"
#include "ym3812/slot_pipeline.h"

namespace {

ym3812_log::RegisterLog workload;

void render_workload(benchmark::State &state, ym3812_log::RenderFunction render) {
    std::vector<int16_t> out(workload.end);
    for (auto _ : state) {
        ym3812::Chip chip;
        ym3812::chip_reset(chip);
        ym3812_log::play_register_log(workload, chip, out.data(), workload.end, render);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const double samples = double(workload.end) * double(state.iterations());
    state.counters["samples_per_second"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    state.counters["x_real_time"] =
        benchmark::Counter(samples / ym3812::sample_rate_hz, benchmark::Counter::kIsRate);
}

// A held FM voice on channel c: a modulator with feedback into its carrier,
// both sustaining while the key is on. Each channel plays its own note.
void hold_voice(ym3812::Chip &chip, int c, bool key) {
    const uint8_t mod = static_cast<uint8_t>(8 * (c / 3) + c % 3);
    const uint8_t car = static_cast<uint8_t>(mod + 3);
    const std::pair<uint8_t, uint8_t> writes[] = {
        {0x20 + mod, 0x21}, {0x40 + mod, 0x12}, {0x60 + mod, 0xF3},
        {0x80 + mod, 0x24}, {0x20 + car, 0x21}, {0x40 + car, 0x00},
        {0x60 + car, 0xF2}, {0x80 + car, 0x14}, {0xC0 + c, 0x0A}};
    for (auto [reg, value] : writes)
        ym3812::chip_write(chip, reg, value);
    ym3812::chip_write(chip, static_cast<uint8_t>(0xA0 + c), static_cast<uint8_t>(0x41 + 23 * c));
    ym3812::chip_write(chip, static_cast<uint8_t>(0xB0 + c),
                       static_cast<uint8_t>((key ? 0x20 : 0) | 0x11));
}

// A chip past the attacks of its notes: `voices` channels held, or in rhythm
// mode six channels held and the five drums keyed.
ym3812::Chip steady_chip(int voices, bool rhythm) {
    ym3812::Chip chip;
    ym3812::chip_reset(chip);
    for (int c = 0; c < ym3812::channel_count; ++c)
        hold_voice(chip, c, c < voices);
    if (rhythm) ym3812::chip_write(chip, 0xBD, 0x3F);
    std::vector<int16_t> settle(100000);
    ym3812::chip_render(chip, settle.data(), settle.size());
    return chip;
}

void render_steady(benchmark::State &state, int voices, bool rhythm) {
    ym3812::Chip chip = steady_chip(voices, rhythm);
    std::vector<int16_t> out(4096);
    for (auto _ : state) {
        ym3812::chip_render(chip, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const double samples = double(out.size()) * double(state.iterations());
    state.counters["samples_per_second"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    state.counters["x_real_time"] =
        benchmark::Counter(samples / ym3812::sample_rate_hz, benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (!ym3812_log::read_register_log(YM3812_WORKLOAD_LOG, workload)) {
        std::fprintf(stderr, "ym3812_bench: cannot read the workload log %s\n",
                     YM3812_WORKLOAD_LOG);
        return 1;
    }
    benchmark::RegisterBenchmark("workload/chip_render", render_workload, &ym3812::chip_render)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("workload/slot_pipeline", render_workload,
                                 &ym3812::chip_render_mix_by_slot)
        ->Unit(benchmark::kMillisecond);
    for (int voices = 1; voices <= ym3812::channel_count; ++voices)
        benchmark::RegisterBenchmark(("voices/" + std::to_string(voices)).c_str(), render_steady,
                                     voices, false);
    benchmark::RegisterBenchmark("rhythm/6_voices_5_drums", render_steady, 6, true);
    benchmark::RegisterBenchmark("silent", render_steady, 0, false);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
