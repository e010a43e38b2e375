// SPDX-License-Identifier: MIT
// Where the song files are found: a song named without a folder is taken
// from the working folder; when it is not there from the folder that
// TUNBOX_SONG_FOLDER names (the menu names its own working folder for a
// player that it runs in another, see child_folder); and else from the songs
// that were installed with the programs, so that an installed tunbox or
// songmenu plays them from any folder.
#pragma once

#include <string>

namespace pc {

// The folder of the installed songs, beside the running program's folder as
// the installation lays them out; empty when there is none.
std::string installed_songs_folder();

// The variable that names the folder looked in after the working folder.
constexpr const char *song_folder_variable = "TUNBOX_SONG_FOLDER";

// What TUNBOX_SONG_FOLDER says; empty when it is not set.
std::string song_folder_setting();

// The folder where a child program looks for songs that its working folder
// does not hold (TUNBOX_SONG_FOLDER): the menu's working folder when the
// child runs in the state folder, else what the menu itself was given.
std::string child_song_folder();

// The path to open for the song `name` in a program whose working folder is
// `folder` (empty: this program's), looking next in `also` (empty: nowhere):
// `name` itself when it names a folder; else the first of the working folder,
// `also` and the installed songs that holds it, or the working folder's path
// when none does.
std::string song_path(const std::string &name, const std::string &folder = "",
                      const std::string &also = song_folder_setting());

} // namespace pc
