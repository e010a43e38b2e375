// SPDX-License-Identifier: MIT
#include "sound_file_sink.h"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/host/output_file.h"
#include "platform/host/sound_file_library.h"
#include "wav_file_sink.h"

namespace pc {

namespace {

// The sound file library writes through the output's file, which keeps the
// target safe until the end and the system's reason of a failed write.
sf_count_t file_length(void *file) {
    return static_cast<sf_count_t>(static_cast<OutputFile *>(file)->length());
}

sf_count_t file_seek(sf_count_t offset, int whence, void *user) {
    auto *file = static_cast<OutputFile *>(user);
    sf_count_t base = whence == SEEK_CUR   ? static_cast<sf_count_t>(file->position())
                      : whence == SEEK_END ? static_cast<sf_count_t>(file->length())
                                           : 0;
    if (base + offset < 0) return -1;
    file->seek(static_cast<uint64_t>(base + offset));
    return static_cast<sf_count_t>(file->position());
}

sf_count_t file_read(void *bytes, sf_count_t count, void *user) {
    return static_cast<sf_count_t>(
        static_cast<OutputFile *>(user)->read(bytes, static_cast<size_t>(count)));
}

sf_count_t file_write(const void *bytes, sf_count_t count, void *user) {
    auto *file = static_cast<OutputFile *>(user);
    file->write(bytes, static_cast<size_t>(count));
    return file->failed() ? 0 : count;
}

sf_count_t file_tell(void *file) {
    return static_cast<sf_count_t>(static_cast<OutputFile *>(file)->position());
}

SF_VIRTUAL_IO file_io = {file_length, file_seek, file_read, file_write, file_tell};

// A FLAC stream of no samples, which the sound file library leaves as no
// bytes at all: the stream marker and its one STREAMINFO block (blocks of
// 4096 samples, frame sizes and MD5 signature unknown, 16 bits, `channels`
// at `rate`, 0 samples in all).
std::vector<uint8_t> empty_flac(int rate, int channels) {
    std::vector<uint8_t> bytes = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34, 0x10, 0x00, 0x10, 0x00};
    bytes.resize(bytes.size() + 6, 0); // the smallest and largest frame sizes
    const uint32_t sample_rate = static_cast<uint32_t>(rate);
    // 20 bits of rate, 3 of channels less one, 5 of bits less one, then
    // the top 4 of the 36 bits of the sample count.
    bytes.push_back(static_cast<uint8_t>(sample_rate >> 12));
    bytes.push_back(static_cast<uint8_t>(sample_rate >> 4));
    bytes.push_back(
        static_cast<uint8_t>((sample_rate & 0x0F) << 4 | (channels - 1) << 1 | 15 >> 4));
    bytes.push_back(static_cast<uint8_t>((15 & 0x0F) << 4));
    bytes.resize(bytes.size() + 4 + 16, 0); // the sample count's rest, the MD5 signature
    return bytes;
}

class SoundFileSink final : public SampleSink {
  public:
    SoundFileSink(const SoundFileLibrary &sndfile, std::unique_ptr<OutputFile> file, SNDFILE *sound,
                  int rate, int channels)
        : sndfile_(sndfile), file_(std::move(file)), sound_(sound), rate_(rate),
          channels_(channels) {}
    ~SoundFileSink() override {
        if (sound_) sndfile_.sf_close(sound_);
    }

    void take(const int16_t *samples, size_t count) override {
        if (sound_ && !file_->failed())
            sndfile_.sf_write_short(sound_, samples, static_cast<sf_count_t>(count));
        taken_ += count;
    }

    void finish() override {
        if (!sound_) return;
        int error = sndfile_.sf_close(sound_);
        sound_ = nullptr;
        if (error && !file_->failed())
            library_failure_ =
                "cannot write " + file_->target() + ": " + sndfile_.sf_error_number(error);
        if (taken_ == 0 && file_->length() == 0) {
            const std::vector<uint8_t> empty = empty_flac(rate_, channels_);
            file_->write(empty.data(), empty.size());
        }
        file_->complete();
    }

    bool commit() override { return failure().empty() && file_->commit(); }

    std::string failure() const override {
        return file_->failed() ? file_->failure() : library_failure_;
    }

  private:
    const SoundFileLibrary &sndfile_;
    std::unique_ptr<OutputFile> file_;
    SNDFILE *sound_;
    int rate_;
    int channels_;
    uint64_t taken_ = 0;
    std::string library_failure_;
};

} // namespace

std::unique_ptr<SampleSink> open_sound_file(const std::string &path, SoundFileFormat format,
                                            std::string &error, int rate, int channels,
                                            const SoundFileTags &tags) {
    // A WAV file is ours to write; a FLAC file is the library's.
    const SoundFileLibrary *sndfile = nullptr;
    if (format == SoundFileFormat::flac && !(sndfile = sound_file_library(error))) return nullptr;
    std::unique_ptr<OutputFile> file = OutputFile::create(path, error);
    if (!file) return nullptr;
    if (format == SoundFileFormat::wav) return open_wav_file(std::move(file), rate, channels, tags);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE *sound = sndfile->sf_open_virtual(&file_io, SFM_WRITE, &info, file.get());
    if (!sound) {
        error = file->failed() ? file->failure()
                               : "cannot create " + path + ": " + sndfile->sf_strerror(nullptr);
        return nullptr;
    }
    // A text that the library cannot keep is dropped: the sound is what counts.
    const std::pair<int, const std::string *> texts[] = {{SF_STR_TITLE, &tags.title},
                                                         {SF_STR_ALBUM, &tags.album},
                                                         {SF_STR_ARTIST, &tags.artist},
                                                         {SF_STR_DATE, &tags.date},
                                                         {SF_STR_COMMENT, &tags.comment}};
    for (const auto &[kind, text] : texts)
        if (!text->empty()) sndfile->sf_set_string(sound, kind, text->c_str());
    return std::make_unique<SoundFileSink>(*sndfile, std::move(file), sound, rate, channels);
}

} // namespace pc
