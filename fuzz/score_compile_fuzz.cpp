// SPDX-License-Identifier: MIT
// The score compiler of the song tools on fuzzed text. A score it cannot take
// must be refused with a SourceError (which names the place); one it takes
// must give a song that the player loads: at most 65535 bytes, a layout that
// the loader's check lets through, and tracks that the tools' listing
// follows to their ends.
//
// The first byte chooses what the rest is, by its remainder over 3: 0, a
// score; 1, a timbre bank; 2, a song file for the tools' analysis (songtool
// info), which must refuse what it cannot list with an error, never crash,
// and plays the song with the player for at most 20 s of virtual time.
// A score is compiled as if it lay in the folder of our songs, so
// that the line "bank instruments.bank" of their scores reads our bank;
// any other mention of a bank could name any file (a device that never
// ends, say), so such inputs are left out, and a bank's text is fuzzed
// directly instead.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "player/song_image.h"
#include "tools/analysis/song_info.h"
#include "tools/score/score.h"

namespace {

const songtool::PlayLimits play_limits = {20ull * 1193182, 2000000};

void require(bool holds, const char *what) {
    if (holds) return;
    fprintf(stderr, "score_compile_fuzz: %s\n", what);
    abort();
}

// Whether every line that mentions a bank is exactly the line that reads ours.
bool reads_only_our_bank(const std::string &text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.find("bank") == std::string::npos) continue;
        size_t first = line.find_first_not_of(" \t");
        size_t last = line.find_last_not_of(" \t\r");
        if (first == std::string::npos ||
            line.substr(first, last - first + 1) != "bank instruments.bank")
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return -1;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    if (data[0] % 3 == 1) {
        songtool::TimbreBank bank;
        try {
            songtool::read_bank("fuzz.bank", text, bank);
        } catch (const songtool::SourceError &) {
        }
        return 0;
    }
    if (data[0] % 3 == 2) {
        std::vector<uint8_t> bytes(data + 1, data + size);
        try {
            songtool::describe_song(songtool::analyse_song(bytes, play_limits), "fuzz.dat");
        } catch (const std::runtime_error &) {
        }
        return 0;
    }
    if (!reads_only_our_bank(text)) return -1;

    std::vector<uint8_t> song;
    try {
        song = songtool::compile_score(TUNBOX_SONGS_DIR "/fuzz.score", text);
    } catch (const songtool::SourceError &) {
        return 0;
    }
    require(song.size() <= 0xFFFF, "a compiled song fits the player's block");
    SongImage image = {song.data(), static_cast<uint16_t>(song.size())};
    require(song_layout_fits(image), "a compiled song passes the loader's layout check");
    songtool::list_song(song); // throws, and so fails, when a track cannot be read to its end
    return 0;
}
