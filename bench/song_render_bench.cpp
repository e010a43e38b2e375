// SPDX-License-Identifier: MIT
// A whole song played by the player on the emulated PC in fast mode and
// rendered to a WAV file: the seconds of song made per second of work,
// with the card's output stage and, raw, without it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fm/fm.h"
#include "platform/emulated_pc/emulated_pc.h"
#include "platform/emulated_pc/fm_card.h"
#include "platform/emulated_pc/machine.h"
#include "tools/analysis/player_run.h"

namespace {

std::vector<uint8_t> read_file(const char *path) {
    std::vector<uint8_t> bytes;
    FILE *file = fopen(path, "rb");
    if (!file) return bytes;
    int c;
    while ((c = fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    fclose(file);
    return bytes;
}

void song_to_wav(benchmark::State &state, const char *outputs) {
    std::vector<uint8_t> song = read_file(SONG_PATH);
    if (song.empty()) {
        state.SkipWithError("no song file: " SONG_PATH);
        return;
    }
    std::string wav = std::string(P_tmpdir) + "/tunbox-bench.wav";
    double song_seconds = 0;
    for (auto _ : state) {
        songtool::power_on();
        pc::card_use_outputs((outputs + wav).c_str());
        fm_detect_and_init(0x388);
        songtool::PlaybackTimes times =
            songtool::play_song({song.data(), static_cast<uint16_t>(song.size())});
        pc::card_close();
        song_seconds = static_cast<double>(times.end - times.start) / pc::timer_clock_hz;
    }
    std::remove(wav.c_str());
    state.counters["song_seconds"] = song_seconds;
    state.counters["x_real_time"] = benchmark::Counter(
        song_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(song_to_wav, card, "wav:")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(song_to_wav, raw, "raw,wav:")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
