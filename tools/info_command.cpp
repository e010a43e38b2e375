// SPDX-License-Identifier: MIT
#include "tools/info_command.h"

#include <cstdio>

#include "tools/analysis/loudness.h"
#include "tools/analysis/player_run.h"
#include "tools/analysis/song_info.h"
#include "tools/analysis/whole_song.h"
#include "tools/import_messages.h"
#include "tools/midi_import/converted_song.h"
#include "tools/song_files/song_file.h"

namespace songtool {

int describe_song_file(const std::string &song, const std::string &name, const std::string &player,
                       double longest_seconds) {
    SongInfo info = analyse_song(read_file(song), play_limits_for(longest_seconds));
    fputs(describe_song(info, name).c_str(), stdout);
    Loudness loudness = measure_song(song, player, longest_seconds);
    printf("%s\n", describe_loudness(loudness).c_str());
    return 0;
}

int describe_midi_file(const std::string &midi, const std::string &name,
                       const ImportOptions &options, const std::string &player,
                       double longest_seconds) {
    ConvertedSong converted(midi, options);
    tell_warnings(name, converted.report().warnings);
    printf("%s: %s\n", name.c_str(), import_summary(converted.report()).c_str());
    if (converted.in_one_image())
        return describe_song_file(converted.path(), name, player, longest_seconds);
    fputs(describe_images(converted.images(), longest_seconds).c_str(), stdout);
    return 0;
}

} // namespace songtool
