// SPDX-License-Identifier: MIT
// Live play as a user meets it: tunbox in a terminal of its own (a pseudo
// terminal), its sound going to the sound device through SDL's disk driver,
// whose file is a FIFO read here, so that every buffer the device takes is
// seen the moment it is handed over (the driver's stdio buffering is undone
// by a preloaded shim, unbuffered_device.cpp).
//
//   live_play TUNBOX SONG [RUNS [SECONDS]]
//
// RUNS times (20 by default) the song plays for about a second, then Escape
// is typed at the terminal; one more run plays it for SECONDS (10) to see
// the steady state. Reported:
// - start to first sample: from the start of the process to the device
//   buffer that holds the player's first sample. The device may take
//   buffers of silence of its own first, whole buffers of 256 frames: they
//   are told from the player's by where the song's first sound comes in the
//   device's stream, as far after the player's first sample as in the
//   song's own render (a WAV file made first, in fast mode). At any device
//   rate from 44.1 to 50 kHz that lands within one buffer (for a song whose
//   first sound comes within 43 ms), so the count of the device's own
//   buffers is known;
// - Escape to last sound: from the write of Escape into the terminal to the
//   last buffer the device took before it was closed;
// - the processor time of a whole run of the song in fast mode with the
//   outputs none and vgm (RUNS runs each);
// - processor share of the steady run (user and system time of all the
//   player's threads over its wall time), and its wake-ups a second
//   (voluntary context switches), of the player's main thread and of the
//   whole process (the disk driver's thread wakes once a buffer itself).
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
constexpr long device_buffer_frames = 256;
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

// The chip samples of silence before the song's first sound, from a render
// of the song to a WAV file by the player in fast mode.
long samples_before_first_sound(const char *player, const char *song) {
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
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t length;
        memcpy(&length, &bytes[at + 4], 4);
        if (memcmp(&bytes[at], "data", 4) == 0) {
            for (size_t i = at + 8; i + 1 < bytes.size() && i < at + 8 + length; i += 2)
                if (bytes[i] != 0 || bytes[i + 1] != 0) return long(i - at - 8) / 2;
            break;
        }
        at += 8 + length + (length & 1);
    }
    fprintf(stderr, "the song's render holds no sound\n");
    exit(1);
}

struct Run {
    double first_buffer = -1;   // seconds from the start
    double first_sample = -1;   // seconds from the start
    double escape_to_last = -1; // seconds
    double wall = 0;            // the whole run
    double processor = 0;       // user and system time
    long main_wakeups = 0;      // voluntary switches of the main thread, up to Escape
    long all_wakeups = 0;       // of every thread, over the whole run
    double escape_at = 0;       // from the start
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

// Plays `song` for about `play_seconds` of sound, then types Escape.
Run play(const char *player, const char *song, double play_seconds, long silence_before_sound) {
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
    if (child == 0) {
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

    std::vector<Delivery> deliveries;
    long stream_bytes = 0, first_sound_byte = -1;
    double first_sound_at = -1, escape_sent = -1;
    bool device_open = false;
    for (;;) {
        double now = seconds_now();
        if (escape_sent < 0 && first_sound_at >= 0 && now - first_sound_at >= play_seconds) {
            run.main_wakeups = voluntary_switches(child);
            unsigned char escape = 0x1B;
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
            unsigned char buffer[65536];
            ssize_t got = read(device, buffer, sizeof buffer);
            double at = seconds_now();
            if (got > 0) {
                device_open = true;
                deliveries.push_back({stream_bytes, at});
                for (ssize_t i = 0; first_sound_byte < 0 && i < got; ++i)
                    if (buffer[i] != 0) {
                        first_sound_byte = stream_bytes + i;
                        first_sound_at = at;
                    }
                stream_bytes += got;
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
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.wall = seconds_now() - start;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.processor = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.all_wakeups = usage.ru_nvcsw;
    if (escape_sent >= 0 && !deliveries.empty() && deliveries.back().at >= escape_sent)
        run.escape_to_last = deliveries.back().at - escape_sent;
    if (!deliveries.empty()) run.first_buffer = deliveries.front().at - start;
    if (first_sound_byte >= 0) {
        // The device's frames of the song's silence lie between these.
        double silence = double(silence_before_sound) / chip_rate;
        long fewest = long(silence * lowest_device_rate),
             most = long(silence * highest_device_rate);
        long first_sound_frame = first_sound_byte / device_frame_bytes;
        for (long own = 0; own * device_buffer_frames <= first_sound_frame - fewest; ++own) {
            long song_frames = first_sound_frame - own * device_buffer_frames;
            if (song_frames > most) continue;
            long first_sample_byte = own * device_buffer_frames * device_frame_bytes;
            for (const Delivery &d : deliveries)
                if (d.first_byte <= first_sample_byte) run.first_sample = d.at - start;
            break;
        }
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

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s TUNBOX SONG [RUNS [SECONDS]]\n", argv[0]);
        return 2;
    }
    int runs = argc > 3 ? atoi(argv[3]) : 20;
    double steady_seconds = argc > 4 ? atof(argv[4]) : 10;
    signal(SIGPIPE, SIG_IGN);
    long silence = samples_before_first_sound(argv[1], argv[2]);
    if (double(silence) / chip_rate * (highest_device_rate - lowest_device_rate) >=
        device_buffer_frames) {
        fprintf(stderr, "the song's first sound comes too late to place the first sample\n");
        return 1;
    }

    std::string folder = scratch_folder(), capture = folder + "/song.vgm";
    for (const std::string &outputs : {std::string("none"), "vgm:" + capture}) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
            times.push_back(fast_run_processor(argv[1], argv[2], outputs) * 1000);
        printf("the whole song in fast mode, %s: processor time median %.2f ms, 95th "
               "percentile %.2f ms\n",
               outputs.substr(0, outputs.find(':')).c_str(), percentile(times, 0.5),
               percentile(times, 0.95));
    }
    unlink(capture.c_str());
    rmdir(folder.c_str());

    std::vector<double> escapes, firsts;
    for (int i = 0; i < runs; ++i) {
        // Escape falls at a different point of the device's buffer period
        // (256 frames at 48 kHz, 5.3 ms) in every run.
        Run run = play(argv[1], argv[2], 1.0 + 0.0053 * i / runs, silence);
        if (run.status != 0 || run.escape_to_last < 0 || run.first_sample < 0) {
            fprintf(stderr, "run %d: status %d, nothing measured\n", i + 1, run.status);
            return 1;
        }
        if (getenv("LIVE_PLAY_DETAIL"))
            printf("run %2d: first buffer %.1f ms, first sample %.1f ms, Escape to last sound "
                   "%.1f ms\n",
                   i + 1, run.first_buffer * 1000, run.first_sample * 1000,
                   run.escape_to_last * 1000);
        escapes.push_back(run.escape_to_last * 1000);
        firsts.push_back(run.first_sample * 1000);
    }
    printf("over %d runs (the song's first sound %.1f ms into its render):\n", runs,
           1000.0 * double(silence) / chip_rate);
    printf("  start to first sample:  median %5.1f ms, 95th percentile %5.1f ms\n",
           percentile(firsts, 0.5), percentile(firsts, 0.95));
    printf("  Escape to last sound:   median %5.1f ms, 95th percentile %5.1f ms\n",
           percentile(escapes, 0.5), percentile(escapes, 0.95));

    Run steady = play(argv[1], argv[2], steady_seconds, silence);
    printf("steady play of %.1f s:\n", steady.wall);
    printf("  processor share:        %.2f %% of one core\n", 100 * steady.processor / steady.wall);
    printf("  wake-ups a second:      %.0f of the main thread, %.0f of all threads\n",
           double(steady.main_wakeups) / steady.escape_at,
           double(steady.all_wakeups) / steady.wall);
    return 0;
}
