// SPDX-License-Identifier: MIT
#include "tools/analysis/render.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/emulated_pc/machine.h"
#include "platform/emulated_pc/outputs.h"
#include "platform/emulated_pc/sample_sink.h"
#include "platform/emulated_pc/wav_file_sink.h"
#include "platform/host/child_program.h"
#include "platform/host/output_file.h"
#include "platform/host/program_folder.h"
#include "platform/host/wall_clock.h"
#include "player/player_texts.h"
#include "tools/analysis/progress.h"
#include "tools/analysis/sample_pipe.h"
#include "tools/analysis/song_info.h"
#include "tools/register_logs/vgm_file.h"
#include "tools/song_files/length_text.h"

namespace songtool {

namespace {

// What the player writes to standard output when a song plays to its end.
const std::string played_to_end = std::string(playing_text) + played_to_end_text;

constexpr double chip_rate = pc::chip_sample_rate;
constexpr double vgm_rate = vgm_sample_rate;
// How often the progress is shown.
constexpr uint64_t progress_interval_ms = 200;

// Follows a VGM file as it is written and adds up its waits.
class VgmFollower {
  public:
    explicit VgmFollower(std::string path) : path_(std::move(path)) {}

    double seconds() {
        FILE *file = fopen(path_.c_str(), "rb");
        if (!file) return 0;
        if (fseek(file, static_cast<long>(read_up_to_), SEEK_SET) == 0) {
            uint8_t buffer[65536];
            size_t got;
            while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
                pending_.insert(pending_.end(), buffer, buffer + got);
                read_up_to_ += got;
            }
        }
        fclose(file);
        size_t i = 0;
        if (!past_header_) {
            if (pending_.size() < 0x80) return 0;
            i = 0x80;
            past_header_ = true;
        }
        // Whole commands only, to the end marker; a command cut off at the
        // end waits for the rest of its bytes.
        while (i < pending_.size() && pending_[i] != 0x66) {
            const VgmCommand command = vgm_command(pending_, i, pending_.size());
            if (command.length == 0 || i + command.length > pending_.size()) break;
            samples_ += command.wait;
            i += command.length;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(i));
        return double(samples_) / vgm_rate;
    }

  private:
    std::string path_;
    std::vector<uint8_t> pending_;
    size_t read_up_to_ = 0;
    bool past_header_ = false;
    uint64_t samples_ = 0;
};

off_t file_size(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The request to end that failed the last render, or 0.
int last_end_request = 0;

// The player itself, in process, tells how long the song lasts, up to the
// limit: an empty text and the length, or why the song is refused.
std::string song_length(const RenderRequest &request, double &total) {
    try {
        const PlayLimits limits = play_limits_for(request.longest_seconds);
        SongInfo info = analyse_song(read_file(request.song), limits);
        std::string too_long = song_too_long(info, limits, request.longest_seconds);
        if (!too_long.empty()) return too_long;
        total = info.seconds;
    } catch (const SourceError &e) {
        return e.message; // the caller names the song
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

// How far a render has got, shown every so often when asked.
struct Progress {
    const RenderRequest &request;
    double total;
    const std::string &growing; // the file the player writes
    VgmFollower &follower;
    const SamplePipe *samples; // the samples streamed, if they are
    uint64_t last_shown_ms = 0;
    const uint64_t started_ms = pc::wall_clock_ms();

    void show() {
        if (!request.progress || pc::wall_clock_ms() - last_shown_ms < progress_interval_ms) return;
        last_shown_ms = pc::wall_clock_ms();
        const off_t samples_bytes = file_size(growing) - off_t{pc::wav_header_bytes};
        double seconds = samples ? double(samples->samples()) / chip_rate
                         : request.kind == "wav"
                             ? std::max<double>(0, double(samples_bytes)) / 2 / chip_rate
                             : follower.seconds();
        show_progress(seconds, total, started_ms);
    }
};

// The player's output, read until it closes it by ending, and the samples
// it streams as they come (the rest of them after it); meanwhile the
// progress is shown and the requests to end are passed on.
std::string follow_player(pc::ChildRun &run, int output, Progress &progress, SamplePipe *samples) {
    std::string said;
    const timespec interval = {0, static_cast<long>(progress_interval_ms) * 1000000};
    for (;;) {
        // A failed stream is read no more; its player is being stopped.
        const int stream = samples && !samples->failed() ? samples->fd() : -1;
        pollfd ready_ones[2] = {{output, POLLIN, 0}, {stream, POLLIN, 0}};
        int ready =
            run.wait_readable(ready_ones, 2, progress.request.progress ? &interval : nullptr);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && ready_ones[1].revents != 0) {
            samples->read_some();
            // A stream's reader has gone: the player has nothing left to
            // do, and would only tell of the broken pipe.
            if (samples->failed()) kill(run.pid(), SIGKILL);
        }
        if (ready > 0 && ready_ones[0].revents != 0) {
            char buffer[256];
            ssize_t got = read(output, buffer, sizeof buffer);
            if (got == 0 || (got < 0 && errno != EINTR)) break;
            if (got > 0) said.append(buffer, static_cast<size_t>(got));
        }
        progress.show();
    }
    if (samples) samples->finish();
    return said;
}

// Why a render whose player ended with `status`, having said `said`,
// failed; empty when it played the song to its end.
std::string render_failure(int status, const std::string &said, int end_request, bool streamed) {
    if (end_request != 0)
        return std::string("the render was ended by ") + strsignal(end_request) +
               (streamed ? "; the stream stops short" : "; nothing was written");
    if (!WIFEXITED(status))
        return "the player was stopped by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) == 127) return "the player could not be started";
    if (said != played_to_end && said.find_first_not_of(" \n") == std::string::npos)
        return "the player did not play the song to its end (exit status " +
               std::to_string(WEXITSTATUS(status)) + ")";
    if (said != played_to_end) {
        std::string shown;
        for (char c : said)
            shown += c == '\n' ? std::string("\\n") : std::string(1, c);
        return "the player did not play the song to its end; it said \"" + shown +
               "\" (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    return "";
}

} // namespace

int render_end_request() { return last_end_request; }

std::string song_too_long(const SongInfo &info, const PlayLimits &limits, double longest_seconds) {
    if (info.to_its_end) return "";
    if (info.interrupts >= limits.interrupts)
        return "the song's length cannot be told: the player was still playing after " +
               std::to_string(limits.interrupts) + " timer interrupts (" +
               describe_length(longest_seconds) +
               " of interrupts at the fastest rate of our songs; --longest HOURS allows more)";
    return "the song lasts longer than the " + describe_length(longest_seconds) +
           " allowed (--longest HOURS allows more)";
}

std::string default_player() {
    std::string folder = pc::program_folder();
    return folder.empty() ? "tunbox" : folder + "/tunbox";
}

namespace {

// The player's outputs (TUNBOX_OUTPUT): the requested file, or the stream
// on descriptor 3; for a FLAC file's progress a VGM capture alongside, read
// off as it grows, since a FLAC file grows unevenly (none when no folder
// can be made for it).
std::string player_outputs(const RenderRequest &request,
                           std::unique_ptr<TemporaryOutput> &side_capture) {
    std::string outputs = request.stream ? "wav-stream:3" : request.kind + ":" + request.output;
    if (request.raw) outputs += ",raw";
    if (request.kind == "flac" && request.progress && !request.stream) {
        try {
            side_capture = std::make_unique<TemporaryOutput>(".vgm");
            outputs += ",vgm:" + side_capture->path;
        } catch (const std::runtime_error &) {
        }
    }
    return outputs;
}

// A pipe whose ends do not reach the programs started later.
std::string make_pipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) == 0) return "";
    return std::string("cannot make a pipe: ") + strerror(errno);
}

// The pipe that the player streams its samples into, handed to the sink
// that the request's stream opens; `ends[1]` is the player's end.
std::string open_sample_pipe(const RenderRequest &request, int ends[2],
                             std::unique_ptr<SamplePipe> &samples) {
    std::string error;
    std::unique_ptr<pc::SampleSink> sink = request.stream(pc::chip_sample_rate, error);
    if (!sink) return error;
    if (std::string failed = make_pipe(ends); !failed.empty()) return failed;
    samples = std::make_unique<SamplePipe>(ends[0], std::move(sink));
    return "";
}

} // namespace

std::string render_song(const RenderRequest &request) {
    last_end_request = 0;
    std::string player = request.player.empty() ? default_player() : request.player;
    if (access(player.c_str(), X_OK) != 0)
        return "cannot run the player " + player + ": " + strerror(errno);
    double total = 0;
    std::string refusal = song_length(request, total);
    if (!refusal.empty()) return refusal;
    if (request.progress)
        fprintf(stderr, "%s lasts %s\n",
                (request.name.empty() ? request.song : request.name).c_str(),
                describe_length(total).c_str());

    std::unique_ptr<SamplePipe> samples;
    int samples_pipe[2] = {-1, -1};
    if (request.stream) {
        std::string failed = open_sample_pipe(request, samples_pipe, samples);
        if (!failed.empty()) return failed;
    }
    std::unique_ptr<TemporaryOutput> side_capture;
    const std::string outputs = player_outputs(request, side_capture);

    pc::ChildRun run(pc::EndRequests::passed_on);
    int out_pipe[2];
    if (std::string failed = make_pipe(out_pipe); !failed.empty()) {
        if (samples) close(samples_pipe[1]);
        return failed;
    }
    pc::ChildProgram child;
    child.program = player;
    child.arguments = {request.song};
    // The player keeps its files only when the song played to its end.
    child.environment = {{"TUNBOX_OUTPUT", outputs}, {pc::whole_outputs_variable, "1"}};
    child.input_from_null = true;
    child.output = out_pipe[1];
    child.descriptor_3 = samples_pipe[1];
    child.ends_with_parent = true;
    child.cannot_run = "cannot run " + player;
    const int start_error = run.start(child);
    close(out_pipe[1]);
    if (samples) close(samples_pipe[1]);
    if (start_error) {
        close(out_pipe[0]);
        return std::string("cannot start the player: ") + strerror(start_error);
    }

    // The player writes its files under temporary names until they are complete.
    const pid_t child_pid = run.pid();
    std::string growing = samples ? "" : pc::temporary_path_of(request.output, child_pid);
    VgmFollower follower(request.kind == "vgm" ? growing
                         : side_capture ? pc::temporary_path_of(side_capture->path, child_pid)
                                        : std::string());
    Progress progress{request, total, growing, follower, samples.get()};
    std::string said = follow_player(run, out_pipe[0], progress, samples.get());
    int status = run.wait_for_end();
    close(out_pipe[0]);
    // What a player killed by a signal left of its file.
    if (WIFSIGNALED(status) && !samples) unlink(growing.c_str());
    side_capture.reset();
    last_end_request = run.end_request();
    if (request.progress) {
        if (last_end_request == 0) show_progress(total, total, progress.started_ms);
        fputc('\n', stderr);
    }
    // A stream that could not be written (its reader has gone) tells first.
    if (samples && samples->failed()) return samples->sink().failure();
    std::string failure = render_failure(status, said, last_end_request, samples != nullptr);
    if (!failure.empty() || samples) return failure;
    if (access(request.output.c_str(), F_OK) != 0)
        return "the player wrote nothing to " + request.output;
    return "";
}

std::vector<uint8_t> render_to_memory(const std::string &song, const std::string &kind,
                                      const std::string &player) {
    TemporaryOutput output("." + kind);
    RenderRequest request;
    request.song = song;
    request.output = output.path;
    request.kind = kind;
    request.player = player;
    std::string failure = render_song(request);
    if (!failure.empty()) throw std::runtime_error(failure);
    return read_file(output.path);
}

} // namespace songtool
