// SPDX-License-Identifier: MIT
#include "tools/midi_import/converted_song.h"

#include <cctype>

#include "tools/song_files/song_file.h"

namespace songtool {

bool is_midi_file_name(const std::string &path) {
    std::string lower;
    for (char c : path)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string ending : {".mid", ".midi", ".kar", ".rmi"})
        if (lower.size() > ending.size() &&
            lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

ConvertedSong::ConvertedSong(const std::string &midi_path, const ImportOptions &options) {
    ImportOptions named = options;
    // A song to be heard once plays what fits; the summary says where it ends.
    named.end_early = true;
    if (named.title.empty()) {
        const std::string name = midi_path.substr(midi_path.rfind('/') + 1);
        named.title = name.substr(0, name.rfind('.'));
    }
    ImportResult result = import_midi(read_file(midi_path), named);
    report_ = result.report;
    write_file(file_.path, result.song);
}

} // namespace songtool
