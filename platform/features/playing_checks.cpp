// SPDX-License-Identifier: MIT
#include "playing_checks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/emulated_pc/command.h"
#include "platform/emulated_pc/outputs.h"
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

// The names of the song files whose numbers `missing` marks, a run of three
// or more as its first and last ("form-02.dat to form-05.dat"), so that the
// list fits in the message rows however the files are missing.
std::string song_names(const bool (&missing)[song_count + 1]) {
    std::string names;
    for (int first = 1; first <= song_count; ++first) {
        if (!missing[first]) continue;
        int last = first;
        while (last < song_count && missing[last + 1])
            ++last;
        char run[64];
        if (last - first >= 2) {
            snprintf(run, sizeof run, "form-%02d.dat to form-%02d.dat", first, last);
        } else {
            snprintf(run, sizeof run, "form-%02d.dat", first);
            last = first;
        }
        names += std::string(names.empty() ? "" : ", ") + run;
        first = last;
    }
    return names;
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
    // Each notice fits in the two message rows of an 80 by 24 terminal.
    if ((!comspec || !*comspec) && !player_on(child_search_path()))
        tell("No player: tunbox is not beside songmenu or on PATH; install the two together.");

    bool missing[song_count + 1] = {};
    int missing_count = 0;
    for (int number = 1; number <= song_count; ++number) {
        char name[16];
        snprintf(name, sizeof name, "form-%02d.dat", number);
        missing[number] = access(song_path(name, folder, songs).c_str(), F_OK) != 0;
        missing_count += missing[number];
    }
    if (missing_count == song_count)
        tell("No song files: start songmenu in the folder of form-01.dat to form-13.dat.");
    else if (missing_count > 0)
        tell("Missing song files: " + song_names(missing) + ".");

    const char *outputs = getenv("TUNBOX_OUTPUT");
    std::string problem = outputs_problem(outputs ? outputs : default_outputs, folder);
    if (!problem.empty()) {
        tell("No sound: " + output_advice(problem) + ".");
        // Each tune's player finds its outputs unusable too: the menu has
        // said so once, and the player's line at every letter is left out
        // (its texts on standard output stay as they are).
        messages_leave_out("FM card: ", output_advice(""));
    }
}

} // namespace pc
