// SPDX-License-Identifier: MIT
#include "sound_device_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "machine.h"
#include "platform/host/host_signals.h"
#include "platform/host/sound_library.h"
#include "platform/host/wall_clock.h"
#include "sample_ring.h"

namespace pc {

namespace {

// The device takes sound in buffers of this many frames (9.0 ms at the
// chip's rate, the latency target). While the program waits at an idle
// point, the device's callback runs the machine itself as far as the buffer
// it fills, so that virtual time is never more than a buffer ahead of the
// sound handed over, and the program's thread sleeps. (A device that waits
// whole milliseconds between buffers, as SDL's disk driver does, then keeps
// within 0.2 % of the true pace.)
constexpr int device_buffer_frames = 448;
constexpr uint64_t latency_samples = uint64_t(chip_sample_rate) * sound_latency_ms / 1000;
// A callback that finds the program between two idle points waits this long
// for it to reach the next one before it plays what the ring holds.
constexpr auto program_turn_limit = std::chrono::milliseconds(2);
// When the device takes nothing for device_stall_limit_ns, the end stops
// waiting for it to play out the sound, and sound that finds no room is
// dropped.
// Room for 0.66 s of sound at the chip's rate, far more than the latency
// target keeps waiting.
constexpr size_t ring_bytes = 1 << 16;

// Who runs the machine: the program; the program, waiting for the device to
// play (the ring paces it); the device's callback, while the program waits
// at an idle point; nobody any more (the device plays out its last sound).
enum class MachineHolder { program, program_waits, device, ended };

// What the device's callback shares with the machine: the ring, the
// descriptor that wakes the machine, the counts of buffers the device has
// asked for and has been given, and the machine's holder.
struct DeviceShared {
    int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The callback wakes the machine once the ring holds no more than this.
    std::atomic<size_t> wake_below{ring_bytes};
    std::atomic<uint64_t> buffers_asked{0};
    std::atomic<uint64_t> buffers_given{0};
    SampleRing<ring_bytes> ring;
    uint64_t device_rate = chip_sample_rate;
    bool converts = false; // through an audio stream, which holds sound back
    // The machine's holder, and the time at which a parked program is woken.
    std::mutex machine;
    std::condition_variable holder_changed;
    MachineHolder holder = MachineHolder::program_waits;
    uint64_t park_until = 0;
    bool program_woken = false;
    std::atomic<bool> device_runs_machine{false}; // the callback is in run_for_device
    DeviceShared *next_left = nullptr;
};

// Devices left running to the end of the process (see finish), kept
// reachable from here: their callbacks go on using their shared parts.
DeviceShared *left_running = nullptr;

class SoundDeviceSink;
SoundDeviceSink *pacing_sink = nullptr;

class SoundDeviceSink final : public SampleSink {
  public:
    explicit SoundDeviceSink(const SoundLibrary &sdl) : sdl_(sdl), shared_(new DeviceShared) {}

    ~SoundDeviceSink() override {
        finish();
        if (!shared_) return;
        if (shared_->wake >= 0) close(shared_->wake);
        delete shared_;
    }

    // Opens the default device, paused until it has a buffer of sound.
    bool open(std::string &error) {
        if (shared_->wake < 0) {
            error = "no sound device could be opened (no event descriptor)";
            return false;
        }
        // The threads of the sound device and of its server start here.
        SignalsHeld held(SignalsHeld::Which::all);
        if (sdl_.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no sound device could be opened (") + sdl_.SDL_GetError() + ")";
            return false;
        }
        // The chip's own rate, which most devices take (the sound server
        // converts it); SDL's audio stream converts for a device that does not.
        SDL_AudioSpec wanted{};
        wanted.freq = chip_sample_rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = device_buffer_frames;
        wanted.callback = &SoundDeviceSink::device_takes;
        wanted.userdata = shared_;
        SDL_AudioSpec got{};
        device_ =
            sdl_.SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            error = std::string("no sound device could be opened (") + sdl_.SDL_GetError() + ")";
            sdl_.SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        if (got.freq != chip_sample_rate) {
            stream_ = sdl_.SDL_NewAudioStream(AUDIO_S16SYS, 1, chip_sample_rate, AUDIO_S16SYS, 1,
                                              got.freq);
            if (!stream_) {
                error = std::string("the sound device's rate cannot be served (") +
                        sdl_.SDL_GetError() + ")";
                sdl_.SDL_CloseAudioDevice(device_);
                sdl_.SDL_QuitSubSystem(SDL_INIT_AUDIO);
                device_ = 0;
                return false;
            }
        }
        device_rate_ = static_cast<uint64_t>(got.freq);
        shared_->device_rate = device_rate_;
        shared_->converts = stream_ != nullptr;
        buffer_bytes_ = got.size;
        pacing_sink = this;
        pace_ = {&SoundDeviceSink::reach, &SoundDeviceSink::wake_at, shared_->wake,
                 &SoundDeviceSink::park, &SoundDeviceSink::unpark};
        set_pace_source(&pace_);
        return true;
    }

    void take(const int16_t *samples, size_t count) override {
        if (!device_) return;
        taken_ += count;
        if (stream_) {
            sdl_.SDL_AudioStreamPut(stream_, samples, static_cast<int>(count * sizeof(int16_t)));
            move_converted_to_ring();
        } else {
            put_in_ring(reinterpret_cast<const uint8_t *>(samples), count * sizeof(int16_t));
        }
    }

    void finish() override {
        if (!device_) return;
        hold_machine(MachineHolder::ended);
        if (stream_) {
            sdl_.SDL_AudioStreamFlush(stream_);
            move_converted_to_ring();
        }
        // The sound is played out: the device takes the last of it, and
        // once every callback that took some has returned, it has gone to
        // the device.
        bool handed_over = false;
        if (taken_ > 0) {
            start();
            handed_over = wait_for_device([this] {
                // The ring is looked at first, then the counts: a callback
                // counts itself asked before it takes from the ring and given
                // once its buffer is filled, so with the ring empty, equal
                // counts mean that no callback still holds the last sound.
                if (shared_->ring.filled() != 0) return false;
                const uint64_t asked = shared_->buffers_asked.load(std::memory_order_acquire);
                return shared_->buffers_given.load(std::memory_order_acquire) == asked;
            });
        }
        if (pacing_sink == this) {
            pacing_sink = nullptr;
            set_pace_source(nullptr);
        }
        if (stream_) sdl_.SDL_FreeAudioStream(stream_);
        stream_ = nullptr;
        if (handed_over) {
            // Closing would wait for the device's thread to end, up to a
            // buffer's time and more; the process ends soon after, and the
            // thread plays silence meanwhile.
            shared_->next_left = left_running;
            left_running = shared_;
            shared_ = nullptr;
        } else {
            sdl_.SDL_CloseAudioDevice(device_);
            sdl_.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        device_ = 0;
    }

  private:
    // On the sound library's thread: the device takes a buffer of sound,
    // made now where the program waits at an idle point, silence where the
    // ring runs short; a program that the ring paces is woken once no more
    // than it asked for waits.
    static void SDLCALL device_takes(void *shared, Uint8 *buffer, int length) {
        auto *device = static_cast<DeviceShared *>(shared);
        device->buffers_asked.fetch_add(1, std::memory_order_acq_rel);
        const auto wanted = static_cast<size_t>(length);
        const bool made = device->ring.filled() < wanted && make_sound(*device, wanted);
        size_t got = device->ring.take(buffer, wanted);
        memset(buffer + got, 0, wanted - got);
        device->buffers_given.fetch_add(1, std::memory_order_acq_rel);
        if (made || device->ring.filled() > device->wake_below.load(std::memory_order_acquire))
            return;
        wake_program(*device);
    }

    static void wake_program(DeviceShared &device) {
        uint64_t one = 1;
        (void)!write(device.wake, &one, sizeof one);
    }

    // On the sound library's thread: where the program waits at an idle
    // point (or is about to), the machine runs until the ring holds the
    // `wanted` bytes, and the program is woken once time has reached its
    // limit. Returns whether the callback held the machine.
    static bool make_sound(DeviceShared &device, size_t wanted) {
        std::unique_lock<std::mutex> lock(device.machine);
        if (device.holder == MachineHolder::program)
            device.holder_changed.wait_for(lock, program_turn_limit, [&device] {
                return device.holder != MachineHolder::program;
            });
        if (device.holder != MachineHolder::device) return false;
        device.device_runs_machine = true;
        // A few rounds at most: a converting stream may hold back what it
        // is given until it has enough.
        for (int round = 0; round < 8 && device.ring.filled() < wanted; ++round) {
            const uint64_t bytes = wanted - device.ring.filled();
            uint64_t samples =
                (bytes / sizeof(int16_t) * chip_sample_rate + device.device_rate - 1) /
                device.device_rate;
            if (device.converts) samples += 64;
            const uint64_t before = now();
            run_for_device(before + samples * clocks_per_chip_sample);
            if (now() == before) break;
        }
        device.device_runs_machine = false;
        if (now() >= device.park_until && !device.program_woken) {
            device.program_woken = true;
            wake_program(device);
        }
        return true;
    }

    // Hands the machine to `holder`, once the callback has let it go.
    void hold_machine(MachineHolder holder) {
        std::lock_guard<std::mutex> lock(shared_->machine);
        shared_->holder = holder;
        shared_->holder_changed.notify_all();
    }

    // The program waits at an idle point: the device runs the machine, and
    // wakes the program once time reaches `until`.
    static void park(uint64_t until) {
        SoundDeviceSink *self = pacing_sink;
        if (!self) return;
        self->start();
        {
            std::lock_guard<std::mutex> lock(self->shared_->machine);
            self->shared_->park_until = until;
            self->shared_->program_woken = false;
        }
        self->hold_machine(MachineHolder::device);
    }

    static void unpark() {
        if (SoundDeviceSink *self = pacing_sink) self->hold_machine(MachineHolder::program);
    }

    void start() {
        if (started_) return;
        started_ = true;
        sdl_.SDL_PauseAudioDevice(device_, 0);
    }

    // Waits until `done` says so, or until the device has taken nothing for
    // the stall limit. The wake-ups it clears are the machine's too, which
    // looks at the pace again whenever it waits.
    template <typename Done> bool wait_for_device(Done done) {
        shared_->wake_below.store(ring_bytes, std::memory_order_release);
        uint64_t stalled_since = wall_clock_ns();
        for (uint64_t seen = shared_->buffers_asked.load(); !done();) {
            if (shared_->buffers_asked.load() != seen) {
                seen = shared_->buffers_asked.load();
                stalled_since = wall_clock_ns();
            }
            if (wall_clock_ns() - stalled_since > device_stall_limit_ns) return false;
            pollfd fd{shared_->wake, POLLIN, 0};
            if (poll(&fd, 1, 10) > 0) {
                uint64_t wakes;
                (void)!read(shared_->wake, &wakes, sizeof wakes);
            }
        }
        return true;
    }

    void put_in_ring(const uint8_t *bytes, size_t count) {
        size_t put = shared_->ring.put(bytes, count);
        // The callback never waits for itself: it makes no more than fits.
        while (put < count && !shared_->device_runs_machine) {
            // No room: the device is started and makes some.
            start();
            if (!wait_for_device([this] { return shared_->ring.filled() < ring_bytes; })) break;
            put += shared_->ring.put(bytes + put, count - put);
        }
        // The device starts once the machine waits for it (wake_at) or the
        // ring holds the latency target: with a single buffer in hand, a
        // machine slow to wake in its first moments would leave it short.
        if (shared_->ring.filled() >= latency_samples * sizeof(int16_t)) start();
    }

    void move_converted_to_ring() {
        uint8_t buffer[4096];
        int got;
        while ((got = sdl_.SDL_AudioStreamGet(stream_, buffer, sizeof buffer)) > 0)
            put_in_ring(buffer, static_cast<size_t>(got));
    }

    // Chip samples that the device has taken: all given to it less what
    // still waits in the ring and the stream. (The stream also holds back
    // up to 2048 samples until it has enough to convert, and does not say
    // so; they count as taken, or the pace would wait for them for ever.)
    uint64_t samples_played() const {
        uint64_t waiting = shared_->ring.filled();
        if (stream_) waiting += static_cast<uint64_t>(sdl_.SDL_AudioStreamAvailable(stream_));
        waiting = waiting / sizeof(int16_t) * chip_sample_rate / device_rate_;
        return waiting < taken_ ? taken_ - waiting : 0;
    }

    // How far virtual time may run: the latency target past what the device
    // has taken.
    static uint64_t reach() {
        if (!pacing_sink) return now();
        return (pacing_sink->samples_played() + latency_samples) * clocks_per_chip_sample;
    }

    // The device is to wake the machine once virtual time may run to `time`:
    // once no more waits in the ring than the samples given beyond it.
    static void wake_at(uint64_t time) {
        SoundDeviceSink *self = pacing_sink;
        if (!self) return;
        self->hold_machine(MachineHolder::program_waits);
        self->start();
        uint64_t played = time / clocks_per_chip_sample;
        played = played > latency_samples ? played - latency_samples : 0;
        uint64_t beyond = self->taken_ > played ? self->taken_ - played : 0;
        uint64_t bytes = beyond * self->device_rate_ / chip_sample_rate * sizeof(int16_t);
        uint64_t in_stream =
            self->stream_
                ? static_cast<uint64_t>(self->sdl_.SDL_AudioStreamAvailable(self->stream_))
                : 0;
        self->shared_->wake_below.store(bytes > in_stream ? bytes - in_stream : 0,
                                        std::memory_order_release);
    }

    const SoundLibrary &sdl_;
    DeviceShared *shared_; // nullptr once the device is left running
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioStream *stream_ = nullptr; // when the device's rate is another
    uint64_t device_rate_ = chip_sample_rate;
    size_t buffer_bytes_ = 0; // one buffer of the device's
    bool started_ = false;
    uint64_t taken_ = 0;
    PaceSource pace_{};
};

// The sound libraries under SDL print their own complaints on standard
// error while they look for a device; the card reports a failure in one
// line of its own instead. (The saved standard error goes to no program
// that they start meanwhile, such as a sound server.)
class QuietStandardError {
  public:
    QuietStandardError() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }

  private:
    int saved_;
};

} // namespace

std::unique_ptr<SampleSink> open_sound_device(std::string &error) {
    QuietStandardError quiet;
    const SoundLibrary *sdl = sound_library(error);
    if (!sdl) return nullptr;
    auto sink = std::make_unique<SoundDeviceSink>(*sdl);
    if (!sink->open(error)) return nullptr;
    return sink;
}

std::string sound_device_problem() {
    std::string error;
    // Opened as a tune would open it, and closed again at once.
    std::unique_ptr<SampleSink> device = open_sound_device(error);
    return error;
}

} // namespace pc
