// SPDX-License-Identifier: MIT
// The features' answers to the events that the emulated devices raise: the
// status line times the song at the card's first access, follows the keys
// and the idle points and goes at the end; the song search finds the files
// that DOS opens, and the player points to songtool for a file that it
// plays better; the menu tells what keeps its tunes from playing at its
// first poll and shows what a child says; a capture names the song.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/emulated_pc/device_hooks.h"
#include "platform/emulated_pc/dos_files.h"
#include "platform/host/program_folder.h"
#include "platform/platform.h"
#include "playing_checks.h"
#include "screen_messages.h"
#include "song_search.h"
#include "song_title.h"
#include "songtool_hint.h"
#include "status_line.h"

namespace pc {

namespace {

// The song file that the player was given, when there is one: no output may
// replace it.
std::string song_being_played() {
    std::string name = first_program_argument();
    if (name.empty()) return {};
    std::string path = song_path(name);
    return access(path.c_str(), F_OK) == 0 ? path : std::string();
}

std::string song_file_path(const char *name) { return song_path(name); }

// A child looks for songs where the menu does; without such a folder it
// looks in none.
std::vector<std::string> settings_for_child() {
    std::string songs = child_song_folder();
    if (songs.empty()) return {song_folder_variable};
    return {std::string(song_folder_variable) + "=" + songs};
}

// The names of the song that the program played: its title and composer
// from the first track name, and what played it.
Gd3Fields tag_of_song() {
    const std::string &path = last_opened_file();
    std::string file_name = path.substr(path.rfind('/') + 1);
    TitleParts title = title_parts(song_file_title(path));
    std::string version = player_version();
    while (!version.empty() && (version.back() == '\n' || version.back() == '\r'))
        version.pop_back();
    Gd3Fields fields;
    fields.track = title.piece.empty() ? file_name : title.piece;
    fields.system = "tunbox";
    fields.author = title.composer;
    fields.date = title.year;
    fields.converter = version;
    fields.notes = file_name.empty() ? "" : "Song file " + file_name;
    return fields;
}

void features_power_on() {
    messages_reset();
    status_line_reset();
    songtool_hint_reset();
}

} // namespace

const DeviceHooks device_hooks = {
    .card_first_access = status_line_start_walk,
    .file_kept_from_outputs = song_being_played,
    .file_to_open = song_file_path,
    .file_opened = hint_at_songtool,
    .console_idle = status_line_update,
    .key_taken = status_line_key,
    .program_ending = status_line_end,
    .first_keyboard_poll = tell_what_keeps_tunes_from_playing,
    .child_starting = messages_clear,
    .child_said = messages_add,
    .child_settings = settings_for_child,
    .song_tag = tag_of_song,
    .power_on = features_power_on,
};

} // namespace pc
