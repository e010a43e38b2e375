#include "sound_device_sink.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include "machine.h"

namespace pc {

namespace {

constexpr int device_buffer_samples = 256;
constexpr uint64_t latency_samples = uint64_t(chip_sample_rate) * sound_latency_ms / 1000;
// At the end, the queued sound is played out, but never for longer than this.
constexpr int drain_limit_ms = 500;

class SoundDeviceSink;
SoundDeviceSink *pacing_sink = nullptr;

class SoundDeviceSink final : public SampleSink {
  public:
    SoundDeviceSink(SDL_AudioDeviceID device, SDL_AudioStream *stream, const SDL_AudioSpec &format)
        : device_(device), stream_(stream), device_rate_(static_cast<uint64_t>(format.freq)),
          frame_bytes_(SDL_AUDIO_BITSIZE(format.format) / 8u * format.channels) {
        pacing_sink = this;
        set_pace_source(&SoundDeviceSink::pace);
        SDL_PauseAudioDevice(device_, 0);
    }

    ~SoundDeviceSink() override { finish(); }

    void take(const int16_t *samples, size_t count) override {
        if (!device_) return;
        SDL_AudioStreamPut(stream_, samples, static_cast<int>(count * sizeof(int16_t)));
        taken_ += count;
        move_converted_to_queue();
    }

    void finish() override {
        if (!device_) return;
        SDL_AudioStreamFlush(stream_);
        move_converted_to_queue();
        for (int waited = 0; SDL_GetQueuedAudioSize(device_) > 0 && waited < drain_limit_ms; ++waited)
            SDL_Delay(1);
        if (pacing_sink == this) {
            pacing_sink = nullptr;
            set_pace_source(nullptr);
        }
        SDL_CloseAudioDevice(device_);
        SDL_FreeAudioStream(stream_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device_ = 0;
        stream_ = nullptr;
    }

  private:
    void move_converted_to_queue() {
        int16_t buffer[4096];
        for (;;) {
            int got = SDL_AudioStreamGet(stream_, buffer, sizeof buffer);
            if (got <= 0) break;
            SDL_QueueAudio(device_, buffer, static_cast<Uint32>(got));
        }
    }

    // Chip samples that the device has played: all taken less what still
    // waits in the stream and the queue.
    uint64_t samples_played() const {
        uint64_t waiting_device = SDL_GetQueuedAudioSize(device_) / frame_bytes_;
        uint64_t waiting_stream = static_cast<uint64_t>(SDL_AudioStreamAvailable(stream_)) / frame_bytes_;
        uint64_t waiting = (waiting_device + waiting_stream) * chip_sample_rate / device_rate_;
        return waiting < taken_ ? taken_ - waiting : 0;
    }

    static uint64_t pace() {
        if (!pacing_sink) return now();
        return (pacing_sink->samples_played() + latency_samples) * clocks_per_chip_sample;
    }

    SDL_AudioDeviceID device_;
    SDL_AudioStream *stream_;
    uint64_t device_rate_;
    uint64_t frame_bytes_;  // one sample frame in the device's format
    uint64_t taken_ = 0;
};

// The sound libraries under SDL print their own complaints on standard
// error while they look for a device; the card reports a failure in one
// line of its own instead.
class QuietStandardError {
  public:
    QuietStandardError() : saved_(dup(STDERR_FILENO)) {
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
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

std::unique_ptr<SampleSink> open_device(std::string &error);

} // namespace

std::unique_ptr<SampleSink> open_sound_device(std::string &error) {
    QuietStandardError quiet;
    return open_device(error);
}

namespace {

std::unique_ptr<SampleSink> open_device(std::string &error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound device could be opened (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = device_buffer_samples;
    SDL_AudioSpec got{};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        error = std::string("no sound device could be opened (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_AudioStream *stream =
        SDL_NewAudioStream(AUDIO_S16SYS, 1, chip_sample_rate, got.format, got.channels, got.freq);
    if (!stream) {
        error = std::string("the sound device's format cannot be served (") + SDL_GetError() + ")";
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SoundDeviceSink>(device, stream, got);
}

} // namespace

} // namespace pc
