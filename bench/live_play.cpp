// SPDX-License-Identifier: MIT
// Live play as a user meets it: tunbox in a terminal of its own (a pseudo
// terminal), its sound going to the sound device through SDL's disk driver,
// whose file is a FIFO read here, so that every buffer the device takes is
// seen the moment it is handed over (the driver's stdio buffering is undone
// by a preloaded shim, unbuffered_device.cpp).
//
//   live_play TUNBOX SONG [RUNS [SECONDS [BASELINE_TUNBOX]]]
//
// RUNS times (20 by default) the song plays for about a second, then Escape
// is typed at the terminal; one more run plays it for SECONDS (10) to see
// the steady state. Given an older build's player as well, every run is
// made with each player in turn, and a last table gives ours as a ratio to
// it. Reported:
// - start to first sample: from the start of the process to the device
//   buffer that holds the player's first sample. The device's stream is
//   laid against the song's own render (a WAV file made first, in fast
//   mode) at the song's first sound; where the device takes the chip's own
//   rate the stream is the render, sample for sample, and the place of the
//   first sample is exact. Else it is found as before: the device may take
//   whole buffers of silence of its own first, told from the player's by
//   where the first sound comes, within one buffer at any device rate from
//   44.1 to 50 kHz;
// - Escape to last sound: from the write of Escape into the terminal to the
//   last buffer the device took before it was closed; Escape to exit, to
//   the end of the player's process;
// - the processor time of a whole run of the song in fast mode with the
//   outputs none and vgm (RUNS runs each);
// - processor share of the steady run (user and system time of all the
//   player's threads over its wall time), and its wake-ups a second
//   (voluntary context switches), of the player's main thread and of the
//   whole process (the disk driver's thread wakes once a buffer itself);
// - underruns of the steady run: the device's stream laid against the
//   render up to Escape, each stretch of silence that the device put in
//   where the player had no sound ready (at the chip's rate only).
//
// The device takes mono 16-bit sound, as the player asks for it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double chip_rate = 49716;
constexpr int device_frame_bytes = 2;
constexpr double lowest_device_rate = 44100, highest_device_rate = 50000;

double seconds_now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::string scratch_folder() {
    char folder[] = "/tmp/live-play-XXXXXX";
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        exit(1);
    }
    return folder;
}

// The song's render by the player in fast mode, as a WAV file, and the
// chip samples of silence before its first sound.
struct Render {
    std::vector<int16_t> samples;
    long first_sound = 0;
};

Render render_song(const char *player, const char *song) {
    std::string folder = scratch_folder(), wav = folder + "/song.wav";
    std::string command = std::string("TUNBOX_OUTPUT=wav:") + wav + " '" + player + "' '" + song +
                          "' >/dev/null </dev/null";
    if (system(command.c_str()) != 0) {
        fprintf(stderr, "the player could not render %s\n", song);
        exit(1);
    }
    std::ifstream file(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    unlink(wav.c_str());
    rmdir(folder.c_str());
    // RIFF, then chunks of a four-byte name and a 32-bit length.
    Render render;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t length;
        memcpy(&length, &bytes[at + 4], 4);
        if (memcmp(&bytes[at], "data", 4) == 0) {
            length = std::min<uint32_t>(length, uint32_t(bytes.size() - at - 8));
            render.samples.resize(length / 2);
            memcpy(render.samples.data(), &bytes[at + 8], render.samples.size() * 2);
            break;
        }
        at += 8 + length + (length & 1);
    }
    const auto first = std::find_if(render.samples.begin(), render.samples.end(),
                                    [](int16_t s) { return s != 0; });
    if (first == render.samples.end()) {
        fprintf(stderr, "the song's render holds no sound\n");
        exit(1);
    }
    render.first_sound = first - render.samples.begin();
    return render;
}

struct Run {
    double first_buffer = -1;   // seconds from the start
    double first_sample = -1;   // seconds from the start
    double escape_to_last = -1; // seconds
    double escape_to_exit = -1; // seconds
    double wall = 0;            // the whole run
    double processor = 0;       // user and system time
    long main_wakeups = 0;      // voluntary switches of the main thread, up to Escape
    long all_wakeups = 0;       // of every thread, over the whole run
    double escape_at = 0;       // from the start
    int underruns = -1;         // stretches of silence put in; -1 where not known
    int status = -1;
};

long voluntary_switches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return 0;
}

// What the device took: each read of the FIFO with its time.
struct Delivery {
    long first_byte; // in the device's stream
    double at;
};

// The device's stream as it came.
struct Stream {
    std::vector<Delivery> deliveries;
    std::vector<int16_t> samples;
    long first_sound = -1; // the sample
    double first_sound_at = -1;
    long samples_at_escape = -1;
};

// Whether the stream from `at` holds the render from `from`, for `count`
// samples (fewer where either ends).
bool same_sound(const Stream &s, long at, const Render &r, long from, long count) {
    for (long k = 0; k < count; ++k) {
        if (at + k >= long(s.samples.size()) || from + k >= long(r.samples.size())) return true;
        if (s.samples[at + k] != r.samples[from + k]) return false;
    }
    return true;
}

// Underruns: the stream laid against the render from the first sound up to
// Escape; where they part, the device put in silence, and the render goes
// on after it. -1 where the stream is not the render (another rate).
int count_underruns(const Stream &s, const Render &r) {
    constexpr long check = 256; // samples that must agree to resume after a gap
    if (!same_sound(s, s.first_sound, r, r.first_sound, check)) return -1;
    int underruns = 0;
    long at = s.first_sound, from = r.first_sound;
    const long end = s.samples_at_escape;
    while (at < end && from < long(r.samples.size())) {
        if (s.samples[at] == r.samples[from]) {
            ++at, ++from;
            continue;
        }
        long gap = 0;
        while (at + gap < end && s.samples[at + gap] == 0 &&
               !same_sound(s, at + gap, r, from, check))
            ++gap;
        if (at + gap >= end) break; // the Escape's own silence
        // A stream that does not come back to the render ends the count.
        if (gap == 0 || !same_sound(s, at + gap, r, from, check)) return underruns + 1;
        ++underruns;
        at += gap;
    }
    return underruns;
}

// The child's side: tunbox with its sound through the disk driver into `fifo`.
[[noreturn]] void run_player(const char *player, const char *song, const std::string &fifo) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
    setenv("TUNBOX_OUTPUT", "sound", 1);
    setenv("LD_PRELOAD", UNBUFFERED_DEVICE_PATH, 1);
    execl(player, player, song, static_cast<char *>(nullptr));
    _exit(127);
}

// Reads what the device takes until it closes, typing Escape at the
// terminal `play_seconds` after the first sound.
void follow_device(Run &run, Stream &stream, pid_t child, int device, int terminal, double start,
                   double play_seconds, double &escape_sent) {
    bool device_open = false;
    for (;;) {
        if (escape_sent < 0 && stream.first_sound_at >= 0 &&
            seconds_now() - stream.first_sound_at >= play_seconds) {
            run.main_wakeups = voluntary_switches(child);
            unsigned char escape = 0x1B;
            stream.samples_at_escape = long(stream.samples.size());
            escape_sent = seconds_now();
            if (write(terminal, &escape, 1) != 1) perror("write");
            run.escape_at = escape_sent - start;
        }
        pollfd fds[2] = {{device, POLLIN, 0}, {terminal, POLLIN, 0}};
        if (poll(fds, 2, 1) < 0 && errno != EINTR) break;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char discard[256];
            (void)!read(terminal, discard, sizeof discard);
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            int16_t buffer[32768];
            ssize_t got = read(device, buffer, sizeof buffer);
            double at = seconds_now();
            if (got > 0) {
                device_open = true;
                const long first = long(stream.samples.size());
                stream.deliveries.push_back({first * device_frame_bytes, at});
                stream.samples.insert(stream.samples.end(), buffer, buffer + got / 2);
                for (long i = first; stream.first_sound < 0 && i < long(stream.samples.size()); ++i)
                    if (stream.samples[i] != 0) {
                        stream.first_sound = i;
                        stream.first_sound_at = at;
                    }
            } else if (got == 0 && device_open) {
                break; // the device was closed
            }
        }
        int status;
        if (!device_open && waitpid(child, &status, WNOHANG) == child) {
            fprintf(stderr, "the player ended before it opened the device\n");
            exit(1);
        }
    }
}

// The time of the device buffer that holds the player's first sample.
double first_sample_at(const Stream &s, const Render &r) {
    long first_sample = -1;
    if (same_sound(s, s.first_sound, r, r.first_sound, 256)) {
        first_sample = s.first_sound - r.first_sound;
    } else {
        // The device's frames of the song's silence lie between these.
        const long buffer_frames = s.deliveries.size() > 1 ? s.deliveries[1].first_byte / 2 : 1;
        double silence = double(r.first_sound) / chip_rate;
        long fewest = long(silence * lowest_device_rate),
             most = long(silence * highest_device_rate);
        for (long own = 0; own * buffer_frames <= s.first_sound - fewest; ++own)
            if (s.first_sound - own * buffer_frames <= most) {
                first_sample = own * buffer_frames;
                break;
            }
    }
    double at = -1;
    for (const Delivery &d : s.deliveries)
        if (first_sample >= 0 && d.first_byte <= first_sample * device_frame_bytes) at = d.at;
    return at;
}

// Plays `song` for about `play_seconds` of sound, then types Escape.
Run play(const char *player, const char *song, double play_seconds, const Render &render) {
    Run run;
    std::string folder = scratch_folder(), fifo = folder + "/device";
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        perror("mkfifo");
        exit(1);
    }
    // Opened for reading first, so that the driver's open for writing does
    // not wait.
    int device = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int terminal = -1;
    double start = seconds_now();
    pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    if (child < 0) {
        perror("forkpty");
        exit(1);
    }
    if (child == 0) run_player(player, song, fifo);

    Stream stream;
    double escape_sent = -1;
    follow_device(run, stream, child, device, terminal, start, play_seconds, escape_sent);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double ended = seconds_now();
    run.wall = ended - start;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.processor = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.all_wakeups = usage.ru_nvcsw;
    const auto &deliveries = stream.deliveries;
    if (escape_sent >= 0 && !deliveries.empty() && deliveries.back().at >= escape_sent) {
        run.escape_to_last = deliveries.back().at - escape_sent;
        run.escape_to_exit = ended - escape_sent;
    }
    if (!deliveries.empty()) run.first_buffer = deliveries.front().at - start;
    if (stream.first_sound >= 0) {
        const double at = first_sample_at(stream, render);
        if (at >= 0) run.first_sample = at - start;
        if (stream.samples_at_escape >= 0) run.underruns = count_underruns(stream, render);
    }
    close(device);
    close(terminal);
    unlink(fifo.c_str());
    rmdir(folder.c_str());
    return run;
}

// The processor time (user and system) of a whole run of the song in fast
// mode with the given outputs.
double fast_run_processor(const char *player, const char *song, const std::string &outputs) {
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        setenv("TUNBOX_OUTPUT", outputs.c_str(), 1);
        execl(player, player, song, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "the player failed with %s\n", outputs.c_str());
        exit(1);
    }
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    // The nearest rank: the smallest value with at least `share` of all at or below it.
    size_t rank = static_cast<size_t>(share * double(values.size()) + 0.999999);
    return values[std::min(values.size(), std::max<size_t>(rank, 1)) - 1];
}

// One player's figures, by name, in the order they are printed.
struct Figures {
    std::vector<std::pair<std::string, double>> values;
    void add(const std::string &name, double value) { values.emplace_back(name, value); }
};

// The whole song in fast mode, RUNS times with each output.
void fast_mode(const char *player, const char *song, int runs, Figures &f) {
    std::string folder = scratch_folder(), capture = folder + "/song.vgm";
    for (const std::string &outputs : {std::string("none"), "vgm:" + capture}) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
            times.push_back(fast_run_processor(player, song, outputs) * 1000);
        const std::string name = "fast mode, " + outputs.substr(0, outputs.find(':'));
        f.add(name + ": processor ms p50", percentile(times, 0.5));
        f.add(name + ": processor ms p95", percentile(times, 0.95));
    }
    unlink(capture.c_str());
    rmdir(folder.c_str());
}

void print_table(const Figures &ours, const Figures *baseline) {
    printf("\n%-44s %10s", "figure", "ours");
    if (baseline) printf(" %10s %7s", "baseline", "ratio");
    printf("\n");
    for (size_t i = 0; i < ours.values.size(); ++i) {
        printf("%-44s %10.2f", ours.values[i].first.c_str(), ours.values[i].second);
        if (baseline) {
            const double theirs = baseline->values[i].second;
            printf(" %10.2f %7.2f", theirs, theirs != 0 ? ours.values[i].second / theirs : 0.0);
        }
        printf("\n");
    }
}

struct Player {
    const char *path;
    Render render;
    Figures figures;
    std::vector<double> escapes, exits, firsts;
};

bool short_runs(Player &p, const char *song, int i, int runs) {
    // Escape falls at a different point of the device's buffer period
    // (256 frames at 48 kHz, 5.3 ms) in every run.
    Run run = play(p.path, song, 1.0 + 0.0053 * i / runs, p.render);
    if (run.status != 0 || run.escape_to_last < 0 || run.first_sample < 0) {
        fprintf(stderr, "%s, run %d: status %d, nothing measured\n", p.path, i + 1, run.status);
        return false;
    }
    if (getenv("LIVE_PLAY_DETAIL"))
        printf("%s, run %2d: first buffer %.1f ms, first sample %.1f ms, Escape to last sound "
               "%.1f ms, to exit %.1f ms\n",
               p.path, i + 1, run.first_buffer * 1000, run.first_sample * 1000,
               run.escape_to_last * 1000, run.escape_to_exit * 1000);
    p.escapes.push_back(run.escape_to_last * 1000);
    p.exits.push_back(run.escape_to_exit * 1000);
    p.firsts.push_back(run.first_sample * 1000);
    return true;
}

void steady_run(Player &p, const char *song, double seconds) {
    Run steady = play(p.path, song, seconds, p.render);
    Figures &f = p.figures;
    f.add("start to first sample, ms p50", percentile(p.firsts, 0.5));
    f.add("start to first sample, ms p95", percentile(p.firsts, 0.95));
    f.add("Escape to last sound, ms p50", percentile(p.escapes, 0.5));
    f.add("Escape to last sound, ms p95", percentile(p.escapes, 0.95));
    f.add("Escape to exit, ms p50", percentile(p.exits, 0.5));
    f.add("Escape to exit, ms p95", percentile(p.exits, 0.95));
    f.add("steady play: processor share, % of a core", 100 * steady.processor / steady.wall);
    f.add("steady play: main thread's wake-ups a second",
          double(steady.main_wakeups) / steady.escape_at);
    f.add("steady play: all threads' wake-ups a second", double(steady.all_wakeups) / steady.wall);
    f.add("steady play: underruns (-1: not known)", steady.underruns);
    f.add("steady play: seconds", steady.wall);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s TUNBOX SONG [RUNS [SECONDS [BASELINE_TUNBOX]]]\n", argv[0]);
        return 2;
    }
    const char *song = argv[2];
    int runs = argc > 3 ? atoi(argv[3]) : 20;
    double steady_seconds = argc > 4 ? atof(argv[4]) : 10;
    signal(SIGPIPE, SIG_IGN);
    std::vector<Player> players{{argv[1], {}, {}, {}, {}, {}}};
    if (argc > 5) players.push_back({argv[5], {}, {}, {}, {}, {}});
    for (Player &p : players) {
        p.render = render_song(p.path, song);
        fast_mode(p.path, song, runs, p.figures);
    }
    // The players take turns, so that both meet the machine's load alike.
    for (int i = 0; i < runs; ++i)
        for (Player &p : players)
            if (!short_runs(p, song, i, runs)) return 1;
    for (Player &p : players)
        steady_run(p, song, steady_seconds);
    printf("over %d runs of %s (its first sound %.1f ms into its render), and a steady run\n", runs,
           song, 1000.0 * double(players[0].render.first_sound) / chip_rate);
    print_table(players[0].figures, players.size() > 1 ? &players[1].figures : nullptr);
    return 0;
}
