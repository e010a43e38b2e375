#include "sound_file_sink.h"

#include <sndfile.h>

namespace pc {

namespace {

class SoundFileSink final : public SampleSink {
  public:
    explicit SoundFileSink(SNDFILE *file) : file_(file) {}
    ~SoundFileSink() override { finish(); }

    void take(const int16_t *samples, size_t count) override {
        if (file_) sf_write_short(file_, samples, static_cast<sf_count_t>(count));
    }

    void finish() override {
        if (file_) sf_close(file_);
        file_ = nullptr;
    }

  private:
    SNDFILE *file_;
};

} // namespace

std::unique_ptr<SampleSink> open_sound_file(const std::string &path, SoundFileFormat format,
                                            std::string &error) {
    SF_INFO info{};
    info.samplerate = chip_sample_rate;
    info.channels = 1;
    info.format = (format == SoundFileFormat::wav ? SF_FORMAT_WAV : SF_FORMAT_FLAC) | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = "cannot create " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    return std::make_unique<SoundFileSink>(file);
}

} // namespace pc
