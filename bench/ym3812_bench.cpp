// SPDX-License-Identifier: MIT
// Throughput of the chip model, in samples per second and as a multiple of
// real time: the workload register log (60 s of nine busy channels, rhythm
// mode in its second half) through either renderer; a log of one voice
// sounding while eight channels hold a timbre and stay idle, as the player
// leaves them; the log of each of the thirteen songs, as the player writes
// it (made by tunbox into a VGM file at the start); steady held notes on 1
// to 9 channels, in rhythm mode, and with every channel silent.
//
// In a build configured with TUNBOX_BASELINE_BUILD (an older build tree),
// each figure runs for the older chip model too, compiled from that build's
// sources, and a last table gives ours as a ratio to it: the median over
// the repetitions of each. By default every figure runs 5 times, the two
// models' repetitions interleaved in random order; pin the run to one core
// (taskset -c N) on a busy machine, and give --benchmark_repetitions=N for
// more.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chip_model.h"
#include "register_log.h"
#include "tools/register_logs/vgm_file.h"
#include "ym3812/chip.h"

namespace {

using ym3812_log::RegisterLog;

// One chip of a model, owned.
class ModelChip {
  public:
    explicit ModelChip(const ChipModel &model) : model_(model), chip_(model.create()) {}
    ModelChip(const ModelChip &other) : model_(other.model_), chip_(model_.copy(other.chip_)) {}
    ModelChip &operator=(const ModelChip &) = delete;
    ~ModelChip() { model_.destroy(chip_); }

    void write(uint8_t reg, uint8_t value) { model_.write(chip_, reg, value); }
    void render(int16_t *out, size_t count) { model_.render(chip_, out, count); }
    void render_by_slot(int16_t *out, size_t count) { model_.render_by_slot(chip_, out, count); }

  private:
    const ChipModel &model_;
    void *chip_;
};

void count_samples(benchmark::State &state, double samples_per_iteration) {
    const double samples = samples_per_iteration * double(state.iterations());
    state.counters["samples_per_second"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    state.counters["x_real_time"] =
        benchmark::Counter(samples / ym3812::sample_rate_hz, benchmark::Counter::kIsRate);
}

void render_log(benchmark::State &state, const ChipModel *model, const RegisterLog *log,
                bool by_slot) {
    std::vector<int16_t> out(log->end);
    auto write = [](ModelChip &chip, uint8_t reg, uint8_t value) { chip.write(reg, value); };
    auto render = [by_slot](ModelChip &chip, int16_t *to, size_t count) {
        by_slot ? chip.render_by_slot(to, count) : chip.render(to, count);
    };
    for (auto _ : state) {
        ModelChip chip(*model);
        ym3812_log::play_log(*log, chip, out.data(), log->end, write, render);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    count_samples(state, double(log->end));
}

using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

// A timbre on channel c: a modulator with feedback `fb` into its carrier,
// both sustaining while the key is on.
Writes timbre(int c, unsigned fb) {
    const uint8_t mod = static_cast<uint8_t>(8 * (c / 3) + c % 3);
    const uint8_t car = static_cast<uint8_t>(mod + 3);
    return {{0x20 + mod, 0x21}, {0x40 + mod, 0x12}, {0x60 + mod, 0xF3},
            {0x80 + mod, 0x24}, {0x20 + car, 0x21}, {0x40 + car, 0x00},
            {0x60 + car, 0xF2}, {0x80 + car, 0x14}, {0xC0 + c, static_cast<uint8_t>(fb << 1)}};
}

// Channel c's own note, keyed on or off.
Writes note(int c, bool key) {
    return {{0xA0 + c, static_cast<uint8_t>(0x41 + 23 * c)},
            {0xB0 + c, static_cast<uint8_t>((key ? 0x20 : 0) | 0x11)}};
}

// 60 s of one voice: every channel loads a timbre with feedback 3 and
// F-number 0, as the player does, and channel 0 alone plays a note every
// quarter second.
RegisterLog one_voice_eight_idle() {
    RegisterLog log;
    auto add = [&log](uint64_t sample, const Writes &writes) {
        for (auto [reg, value] : writes)
            log.writes.push_back({sample, reg, value});
    };
    for (int c = 0; c < ym3812::channel_count; ++c)
        add(0, timbre(c, 3));
    const uint64_t quarter = uint64_t(ym3812::sample_rate_hz / 4);
    log.end = 240 * quarter;
    for (uint64_t at = 0; at < log.end; at += quarter) {
        add(at, note(0, true));
        add(at + quarter * 4 / 5, note(0, false));
    }
    return log;
}

// The register log of a song as the player writes it: tunbox plays it into
// a VGM file in `folder`, whose writes land on the chip samples that their
// times fall in. Empty when that fails.
RegisterLog song_log(const std::string &song, const std::string &folder) {
    const std::string vgm = folder + "/song.vgm";
    const std::string command = "TUNBOX_OUTPUT='vgm:" + vgm + "' '" TUNBOX_PATH "' '" + song +
                                "' </dev/null >/dev/null 2>&1";
    RegisterLog log;
    if (std::system(command.c_str()) != 0) return log;
    FILE *file = std::fopen(vgm.c_str(), "rb");
    if (!file) return log;
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(file)) != EOF;)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    std::remove(vgm.c_str());
    try {
        const songtool::VgmChipPart part = songtool::read_vgm_chip_part(bytes);
        auto chip_sample = [&part](uint64_t vgm_sample) {
            return static_cast<uint64_t>(
                static_cast<unsigned __int128>(vgm_sample) * part.clock /
                (uint64_t{ym3812::master_clocks_per_sample} * songtool::vgm_sample_rate));
        };
        for (const songtool::ChipWrite &w : part.writes)
            log.writes.push_back({chip_sample(w.sample), w.reg, w.value});
        log.end = chip_sample(part.samples);
    } catch (const std::exception &) {
        log = {};
    }
    return log;
}

// The songs' logs by name (form-01 ...), in order.
std::vector<std::pair<std::string, RegisterLog>> song_logs() {
    std::vector<std::string> songs;
    for (const auto &entry : std::filesystem::directory_iterator(SONGS_FOLDER))
        if (entry.path().extension() == ".dat") songs.push_back(entry.path().string());
    std::sort(songs.begin(), songs.end());
    char folder[] = "/tmp/ym3812-bench-XXXXXX";
    std::vector<std::pair<std::string, RegisterLog>> logs;
    if (!mkdtemp(folder)) return logs;
    for (const std::string &song : songs) {
        RegisterLog log = song_log(song, folder);
        if (log.end > 0)
            logs.emplace_back(std::filesystem::path(song).stem().string(), log);
        else
            std::fprintf(stderr, "ym3812_bench: no register log of %s\n", song.c_str());
    }
    rmdir(folder);
    return logs;
}

// A chip past the attacks of its notes: `voices` channels held, or in rhythm
// mode six channels held and the five drums keyed.
ModelChip steady_chip(const ChipModel &model, int voices, bool rhythm) {
    ModelChip chip(model);
    for (int c = 0; c < ym3812::channel_count; ++c) {
        Writes writes = timbre(c, 5);
        const Writes keyed = note(c, c < voices);
        writes.insert(writes.end(), keyed.begin(), keyed.end());
        for (auto [reg, value] : writes)
            chip.write(reg, value);
    }
    if (rhythm) chip.write(0xBD, 0x3F);
    std::vector<int16_t> settle(100000);
    chip.render(settle.data(), settle.size());
    return chip;
}

void render_steady(benchmark::State &state, const ChipModel *model, int voices, bool rhythm) {
    ModelChip chip = steady_chip(*model, voices, rhythm);
    std::vector<int16_t> out(4096);
    for (auto _ : state) {
        chip.render(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    count_samples(state, double(out.size()));
}

// The console's report, and then each figure of ours as a ratio to the
// baseline's: the medians of samples per second over the repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The repetitions themselves, or only their median where the
        // report holds the aggregates alone.
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred) continue;
            const auto rate = run.counters.find("samples_per_second");
            if (rate == run.counters.end()) continue;
            auto &rates = (median ? medians_ : rates_)[run.run_name.function_name];
            rates.push_back(rate->second.value);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const auto &[name, medians] : medians_)
            rates_[name] = medians;
        for (const auto &[name, ours] : rates_) {
            if (name.rfind("baseline/", 0) == 0) continue;
            const auto theirs = rates_.find("baseline/" + name);
            if (theirs == rates_.end()) continue;
            if (!header)
                line("\n%-32s %12s %12s %7s\n", "figure (M samples/s)", "ours", "baseline",
                     "ratio");
            header = true;
            const double a = median(ours), b = median(theirs->second);
            line("%-32s %12.2f %12.2f %7.2f\n", name.c_str(), a / 1e6, b / 1e6, a / b);
        }
    }

  private:
    template <typename... Values> void line(const char *format, Values... values) {
        char text[128];
        std::snprintf(text, sizeof text, format, values...);
        GetOutputStream() << text;
    }

    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> rates_, medians_;
};

RegisterLog workload;
RegisterLog idle_channels;
std::vector<std::pair<std::string, RegisterLog>> songs;

// Every figure for one model, its names under `prefix`.
void register_figures(const std::string &prefix, const ChipModel *model) {
    auto log = [&](const std::string &name, const RegisterLog *l, bool by_slot) {
        benchmark::RegisterBenchmark((prefix + name).c_str(), render_log, model, l, by_slot)
            ->Unit(benchmark::kMillisecond);
    };
    log("workload/chip_render", &workload, false);
    log("workload/slot_pipeline", &workload, true);
    log("one_voice_eight_idle", &idle_channels, false);
    for (const auto &[name, song] : songs)
        log("songs/" + name, &song, false);
    for (int voices = 1; voices <= ym3812::channel_count; ++voices)
        benchmark::RegisterBenchmark((prefix + "voices/" + std::to_string(voices)).c_str(),
                                     render_steady, model, voices, false);
    benchmark::RegisterBenchmark((prefix + "rhythm/6_voices_5_drums").c_str(), render_steady, model,
                                 6, true);
    benchmark::RegisterBenchmark((prefix + "silent").c_str(), render_steady, model, 0, false);
}

} // namespace

int main(int argc, char **argv) {
    // Defaults that the command line may override: later flags win.
    std::vector<char *> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    args.push_back(repetitions.data());
    args.push_back(interleaving.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (!ym3812_log::read_register_log(YM3812_WORKLOAD_LOG, workload)) {
        std::fprintf(stderr, "ym3812_bench: cannot read the workload log %s\n",
                     YM3812_WORKLOAD_LOG);
        return 1;
    }
    idle_channels = one_voice_eight_idle();
    songs = song_logs();
    register_figures("", &current_chip_model);
#ifdef YM3812_BASELINE
    register_figures("baseline/", &baseline_chip_model);
#endif
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
