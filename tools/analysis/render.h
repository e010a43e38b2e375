// SPDX-License-Identifier: MIT
// Exports a song by playing it through the real player, `tunbox`, on the
// emulated PC in fast mode: the player writes the chosen output itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulated_pc/sample_sink.h"
#include "tools/analysis/player_run.h"
#include "tools/song_files/temporary_output.h"

namespace songtool {

struct RenderRequest {
    std::string song;   // the song file
    std::string name;   // how the progress names it; empty: by `song`
    std::string output; // the file to write
    // When given, the samples go to the sink it opens for the chip's rate
    // as the player makes them (a WAV stream from the player through a
    // pipe), in place of `output`.
    pc::SampleSinkOpener stream;
    std::string kind;      // "wav", "flac" or "vgm"
    std::string player;    // the tunbox program; empty: the one beside this program
    bool progress = false; // the song's length, then how far the export has got
    bool raw = false;      // the chip's own output, without the card's output stage
    // A song that lasts longer is refused: a damaged file would otherwise
    // fill the disk with hours of silence.
    double longest_seconds = default_longest_seconds;
};

// The player that sits beside the running program.
std::string default_player();

struct SongInfo;

// Why a song analysed up to `limits` (those of a song lasting
// `longest_seconds`) is refused: it was still playing at the limit. Empty
// when it ended by itself.
std::string song_too_long(const SongInfo &info, const PlayLimits &limits, double longest_seconds);

// Runs the player; returns an empty text on success, else what went wrong.
// The player writes a hidden file beside the output, which replaces the
// output only when the song played to its end (a stream is not kept
// back). A break, SIGTERM or SIGHUP
// during the render is passed on to the player and fails the render; the
// end of songtool, however it comes (SIGKILL too), ends the player as a
// break does, and it removes its file.
std::string render_song(const RenderRequest &request);

// The request to end (a signal number) that failed the last render, or 0;
// the caller, once it has cleaned up, ends by it.
int render_end_request();

// Renders a song into a temporary file of `kind` ("wav", "vgm" ...) through
// `player` (empty: the one beside this program) and returns its bytes, or
// throws std::runtime_error with what went wrong.
std::vector<uint8_t> render_to_memory(const std::string &song, const std::string &kind,
                                      const std::string &player);

} // namespace songtool
