#include "playing_checks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "outputs.h"
#include "program_folder.h"
#include "screen_messages.h"
#include "song_search.h"

namespace pc {

namespace {

constexpr int song_count = 13; // form-01.dat to form-13.dat

bool player_on(const std::string &search) {
    size_t start = 0;
    for (;;) {
        size_t colon = search.find(':', start);
        std::string folder = search.substr(start, colon - start);
        if (access(((folder.empty() ? "." : folder) + "/tunbox").c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

std::string working_folder() {
    char here[4096];
    return getcwd(here, sizeof here) ? here : ".";
}

void tell(const std::string &notice) {
    std::string line = notice + "\n";
    messages_add(line.data(), line.size());
}

} // namespace

void tell_what_keeps_tunes_from_playing() {
    std::string folder = child_folder();
    std::string songs = child_song_folder();
    const char *comspec = getenv("COMSPEC");
    if ((!comspec || !*comspec) && !player_on(child_search_path()))
        tell("No player: tunbox is neither beside songmenu (in " + program_folder() +
             ") nor on PATH; install the two together.");

    std::string missing;
    int missing_count = 0;
    for (int number = 1; number <= song_count; ++number) {
        char name[16];
        snprintf(name, sizeof name, "form-%02d.dat", number);
        if (access(song_path(name, folder, songs).c_str(), F_OK) == 0) continue;
        missing += std::string(missing.empty() ? "" : ", ") + name;
        ++missing_count;
    }
    if (missing_count == song_count)
        tell("No song files: form-01.dat to form-13.dat are not in " + working_folder() +
             "; start songmenu in their folder.");
    else if (missing_count > 0)
        tell("Missing song files, whose tunes cannot play: " + missing + ".");

    const char *outputs = getenv("TUNBOX_OUTPUT");
    std::string problem = outputs_problem(outputs ? outputs : default_outputs, folder);
    if (!problem.empty()) tell("No sound: " + output_advice(problem) + ".");
}

} // namespace pc
