// Where the song files are found: a song named without a folder is taken
// from the working folder, and when it is not there from the songs that
// were installed with the programs, so that an installed tunbox or songmenu
// plays them from any folder.
#pragma once

#include <string>

namespace pc {

// The folder of the installed songs, beside the running program's folder as
// the installation lays them out; empty when there is none.
std::string installed_songs_folder();

// The path to open for the song `name` in a program whose working folder is
// `folder` (empty: this program's): `name` itself when it names a folder, or
// when the working folder holds it or the installed songs do not.
std::string song_path(const std::string &name, const std::string &folder = "");

} // namespace pc
