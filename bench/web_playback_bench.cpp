// SPDX-License-Identifier: MIT
// The page's whole render of the thirteen songs (the player run in process
// and the chip model), built natively: the measure that bench/web-render-speed
// sets the browser's render against.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/web/song_playback.h"

namespace {

std::vector<std::vector<uint8_t>> shipped_songs() {
    std::vector<std::vector<uint8_t>> songs;
    for (int number = 1; number <= 13; ++number) {
        char name[32];
        snprintf(name, sizeof name, "/form-%02d.dat", number);
        std::ifstream file(std::string(SONGS_DIR) + name, std::ios::binary);
        songs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return songs;
}

void render_shipped_songs(benchmark::State &state) {
    const std::vector<std::vector<uint8_t>> songs = shipped_songs();
    uint64_t samples = 0;
    for (auto _ : state) {
        samples = 0;
        for (const std::vector<uint8_t> &song : songs) {
            web::SongPlayback playback(song);
            samples += playback.render_to(playback.length()).size();
        }
    }
    state.counters["song_seconds"] = static_cast<double>(samples) / 49716;
}
BENCHMARK(render_shipped_songs)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

BENCHMARK_MAIN();
