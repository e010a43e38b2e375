// SPDX-License-Identifier: MIT
#include "song_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/emulated_pc/command.h"
#include "platform/host/program_folder.h"

namespace pc {

std::string installed_songs_folder() {
    std::string folder = program_folder();
    if (folder.empty()) return {};
    std::string songs = folder + "/" TUNBOX_SONGS_FROM_PROGRAM;
    struct stat info;
    return stat(songs.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? songs : std::string();
}

std::string song_folder_setting() {
    const char *folder = getenv(song_folder_variable);
    return folder ? folder : "";
}

std::string child_song_folder() {
    if (child_folder().empty()) return song_folder_setting();
    char here[4096];
    return getcwd(here, sizeof here) ? here : song_folder_setting();
}

std::string song_path(const std::string &name, const std::string &folder, const std::string &also) {
    if (name.empty() || name.find('/') != std::string::npos) return name;
    std::string here = folder.empty() ? name : folder + "/" + name;
    if (access(here.c_str(), F_OK) == 0) return here;
    if (!also.empty()) {
        std::string there = also + "/" + name;
        if (access(there.c_str(), F_OK) == 0) return there;
    }
    std::string songs = installed_songs_folder();
    if (songs.empty()) return name;
    std::string installed = songs + "/" + name;
    return access(installed.c_str(), F_OK) == 0 ? installed : here;
}

} // namespace pc
