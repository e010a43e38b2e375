// Renders the workload register log (60 s of nine busy channels, rhythm
// mode in its second half) and reports samples per second and the multiple
// of real time.
#include <benchmark/benchmark.h>

#include <cstdio>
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
    state.counters["x_real_time"] = benchmark::Counter(samples / ym3812::sample_rate_hz, benchmark::Counter::kIsRate);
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
    benchmark::RegisterBenchmark("workload/slot_pipeline", render_workload, &ym3812::chip_render_mix_by_slot)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
