// Exports a song by playing it through the real player, `tunbox`, on the
// emulated PC in fast mode: the player writes the chosen output itself.
#pragma once

#include <string>

namespace songtool {

struct RenderRequest {
    std::string song;   // the song file
    std::string output; // the file to write
    std::string kind;   // "wav", "flac" or "vgm"
    std::string player; // the tunbox program; empty: the one beside this program
    bool progress = false;
};

// The player that sits beside the running program.
std::string default_player();

// Runs the player; returns an empty text on success, else what went wrong.
std::string render_song(const RenderRequest &request);

} // namespace songtool
