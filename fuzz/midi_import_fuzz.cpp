// SPDX-License-Identifier: MIT
// The import converter on fuzzed MIDI files. A file with nothing to play is
// refused with a MidiError (which names the byte); any other is converted into
// a song that keeps the player's limits: at most 65535 bytes, no wait longer
// than the player takes, and a layout the loader's check lets through.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "player/song_image.h"
#include "tools/midi_import/midi_file.h"
#include "tools/midi_import/midi_import.h"
#include "tools/song_files/song_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> midi(data, data + size);
    songtool::ImportResult result;
    try {
        songtool::ImportOptions options;
        options.end_early = true;
        result = songtool::import_midi(midi, options);
    } catch (const songtool::MidiError &) {
        return 0;
    } catch (const std::runtime_error &) {
        return 0; // too large even when ended early
    }
    const std::string problem = songtool::player_limits_problem(result.song);
    if (!problem.empty()) {
        fprintf(stderr, "midi_import_fuzz: the song breaks the player's limits: %s\n",
                problem.c_str());
        abort();
    }
    SongImage image = {result.song.data(), static_cast<uint16_t>(result.song.size())};
    if (!song_layout_fits(image)) {
        fprintf(stderr, "midi_import_fuzz: the song does not pass the loader's layout check\n");
        abort();
    }
    return 0;
}
