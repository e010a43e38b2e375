#include "sound_file_sink.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>

#include "outputs.h"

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
    info.format =
        (format == SoundFileFormat::wav ? SF_FORMAT_WAV : SF_FORMAT_FLAC) | SF_FORMAT_PCM_16;
    // The file is made here, so that a failure is told in the system's
    // words, as for every output file.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = cannot_create(path, errno);
        return nullptr;
    }
    SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, 1);
    if (!file) {
        close(fd);
        error = "cannot create " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    return std::make_unique<SoundFileSink>(file);
}

} // namespace pc
