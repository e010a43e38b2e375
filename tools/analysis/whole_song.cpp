// SPDX-License-Identifier: MIT
#include "tools/analysis/whole_song.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/emulated_pc/console.h"
#include "platform/emulated_pc/emulated_pc.h"
#include "platform/emulated_pc/fm_card.h"
#include "platform/emulated_pc/machine.h"
#include "platform/emulated_pc/outputs.h"
#include "platform/host/host_signals.h"
#include "platform/host/terminal.h"
#include "tools/analysis/loudness.h"
#include "tools/analysis/player_run.h"
#include "tools/analysis/render.h"
#include "tools/song_files/length_text.h"
#include "tools/song_files/temporary_output.h"

namespace songtool {

std::string export_images(const SongImages &images, const std::string &kind,
                          const std::string &output, double longest_seconds, bool raw) {
    PlayLimits limits;
    limits.clocks = static_cast<uint64_t>(longest_seconds * pc::timer_clock_hz);
    limits.interrupts = UINT64_MAX; // the song's length alone is the limit
    // A break or a request to end (SIGINT, SIGTERM, SIGHUP) stops the song
    // as Escape does, and fails the export: the outputs are dropped, no
    // earlier file replaced, no temporary file left.
    pc::signals_watch_break();
    PlayerRun run;
    try {
        run = run_player_chain(images, limits,
                               {false, false, kind + ":" + output + (raw ? ",raw" : ""), {}});
    } catch (const std::runtime_error &e) {
        pc::card_close(false);
        return e.what();
    }
    if (!run.played) {
        pc::card_close(false);
        return "the player refused one of the song's images";
    }
    if (!run.to_its_end) {
        pc::card_close(false);
        pc::signals_end_as_noted();
        if (run.end_clock - run.start_clock < limits.clocks)
            return "stopped by a break or a request to end; nothing was written";
        return "the song lasts longer than the " + describe_length(longest_seconds) +
               " allowed (--longest HOURS allows more)";
    }
    const bool written = pc::card_close(true);
    pc::signals_end_as_noted();
    return written ? "" : "cannot write " + output;
}

std::string describe_images(const SongImages &images, double longest_seconds) {
    std::string text = "song images: " + std::to_string(images.size()) + " (";
    for (size_t i = 0; i < images.size(); ++i)
        text += (i ? ", " : "") + std::to_string(images[i].size());
    text += " bytes)\n";
    PlayLimits limits;
    limits.clocks = static_cast<uint64_t>(longest_seconds * pc::timer_clock_hz);
    limits.interrupts = UINT64_MAX;
    const PlayerRun run = run_player_chain(images, limits);
    if (!run.played) throw std::runtime_error("the player refused one of the song's images");
    if (!run.to_its_end)
        throw std::runtime_error("the song lasts longer than the " +
                                 describe_length(longest_seconds) +
                                 " allowed (--longest HOURS allows more)");
    char line[160];
    snprintf(line, sizeof line, "duration: %.3f s (%u ticks, %llu timer interrupts)\n",
             double(run.end_clock - run.start_clock) / pc::timer_clock_hz, run.end_tick,
             static_cast<unsigned long long>(run.interrupts));
    text += line;
    text += "register writes: " + std::to_string(run.writes.size()) + "\n";
    text += "dropped ticks: " + std::to_string(dropped_ticks(run)) + "\n";
    TemporaryOutput wav(".wav");
    const std::string failure = export_images(images, "wav", wav.path, longest_seconds);
    if (!failure.empty()) throw std::runtime_error(failure);
    return text + describe_loudness(measure_file_loudness(wav.path)) + "\n";
}

int play_images(const SongImages &images) {
    const char *chosen = getenv("TUNBOX_OUTPUT");
    const std::string list = chosen ? chosen : pc::default_outputs;
    const std::string problem = pc::outputs_problem(list);
    if (!problem.empty()) {
        fprintf(stderr, "FM card: %s\n", pc::output_advice(problem).c_str());
        return 1;
    }
    pc::signals_watch_break();
    PlayerRun run;
    try {
        PlayLimits limits;
        limits.clocks = UINT64_MAX / 2; // as long as the song lasts
        limits.interrupts = UINT64_MAX;
        run = run_player_chain(images, limits, {false, true, list, {}});
    } catch (const std::runtime_error &e) {
        pc::card_close(false);
        pc::terminal_restore();
        fprintf(stderr, "songtool: %s\n", e.what());
        return 1;
    }
    const bool written = pc::machine_shutdown(true);
    pc::signals_end_as_noted();
    return written && run.played ? 0 : 1;
}

} // namespace songtool
