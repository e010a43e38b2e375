// SPDX-License-Identifier: MIT
// The command interpreter in the page. The menu's command lines name the
// player and one song file ("tunbox form-01.dat >formset.dat"); the page
// plays that song and tells the module when the tune has ended, by itself
// or by Escape. There is no interpreter to start and no formset.dat: the
// player's standard output is not kept.
#include <emscripten.h>

#include <string>

#include "platform/host/lifeline.h"
#include "platform/platform.h"

namespace {

constexpr int wait_step_ms = 20;

bool tune_playing = false;

EM_JS(int, ask_page_to_play, (const char *song), {
    if (!Module.startTune) return 0;
    Module.startTune(UTF8ToString(song));
    return 1;
});

// The word after the program's name: the song file.
std::string song_of(const std::string &command_line) {
    size_t start = command_line.find(' ');
    if (start == std::string::npos) return {};
    ++start;
    size_t end = command_line.find(' ', start);
    return command_line.substr(start, end == std::string::npos ? end : end - start);
}

} // namespace

namespace pc {

// The menu and the player share the page: the player never outlives it.
bool lifeline_menu_gone() { return false; }

} // namespace pc

extern "C" EMSCRIPTEN_KEEPALIVE void web_tune_ended() { tune_playing = false; }

CommandResult run_command(const char *command_line) {
    tune_playing = true;
    if (!ask_page_to_play(song_of(command_line).c_str())) tune_playing = false;
    while (tune_playing)
        emscripten_sleep(wait_step_ms);
    return command_ran;
}
