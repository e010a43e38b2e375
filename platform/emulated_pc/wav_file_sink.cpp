// SPDX-License-Identifier: MIT
#include "wav_file_sink.h"

#include <algorithm>
#include <bit>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace pc {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the samples are written as the host holds them: little-endian");

constexpr uint32_t unknown_size = 0xFFFFFFFF;

void put16(uint8_t *at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t *at, uint32_t value) {
    put16(at, static_cast<uint16_t>(value));
    put16(at + 2, static_cast<uint16_t>(value >> 16));
}

void put64(uint8_t *at, uint64_t value) {
    put32(at, static_cast<uint32_t>(value));
    put32(at + 4, static_cast<uint32_t>(value >> 32));
}

// The RIFF size of a file with `data_bytes` of samples and `after_bytes` of
// chunks after them.
uint64_t riff_size(uint64_t data_bytes, uint64_t after_bytes) {
    return wav_header_bytes - 8 + data_bytes + after_bytes;
}

// The header for `data_bytes` of samples at `rate` in `channels`, and
// `after_bytes` of chunks after them. A file whose RIFF size does not fit
// in 32 bits is RF64: its sizes stand in the ds64 chunk that takes the JUNK
// chunk's place, and the 32-bit ones say so.
void make_header(uint8_t *header, int rate, uint64_t data_bytes, int channels = 1,
                 uint64_t after_bytes = 0) {
    const uint64_t riff_bytes = riff_size(data_bytes, after_bytes);
    const bool rf64 = riff_bytes > std::numeric_limits<uint32_t>::max();
    const uint32_t frame_bytes = 2 * static_cast<uint32_t>(channels);
    memset(header, 0, wav_header_bytes);
    memcpy(header, rf64 ? "RF64" : "RIFF", 4);
    put32(header + 4, rf64 ? unknown_size : static_cast<uint32_t>(riff_bytes));
    memcpy(header + 8, "WAVE", 4);
    memcpy(header + 12, rf64 ? "ds64" : "JUNK", 4);
    put32(header + 16, 28);
    if (rf64) {
        put64(header + 20, riff_bytes);
        put64(header + 28, data_bytes);
        put64(header + 36, data_bytes / frame_bytes);
    }
    uint8_t *format = header + 48;
    memcpy(format, "fmt ", 4);
    put32(format + 4, 16);
    put16(format + 8, 1); // PCM
    put16(format + 10, static_cast<uint16_t>(channels));
    put32(format + 12, static_cast<uint32_t>(rate));
    put32(format + 16, static_cast<uint32_t>(rate) * frame_bytes);
    put16(format + 20, static_cast<uint16_t>(frame_bytes));
    put16(format + 22, 16);
    memcpy(format + 24, "data", 4);
    put32(format + 28, rf64 ? unknown_size : static_cast<uint32_t>(data_bytes));
}

// The texts as a LIST INFO chunk: each an id, its size and its text with a
// closing 0, padded to an even size; nothing when there is no text.
std::vector<uint8_t> info_chunk(const SoundFileTags &tags) {
    const std::pair<const char *, const std::string *> texts[] = {{"INAM", &tags.title},
                                                                  {"IPRD", &tags.album},
                                                                  {"IART", &tags.artist},
                                                                  {"ICRD", &tags.date},
                                                                  {"ICMT", &tags.comment}};
    std::vector<uint8_t> chunk = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'I', 'N', 'F', 'O'};
    for (const auto &[id, text] : texts) {
        if (text->empty()) continue;
        const size_t at = chunk.size(), length = text->size() + 1;
        chunk.resize(at + 8 + length + (length & 1));
        memcpy(chunk.data() + at, id, 4);
        put32(chunk.data() + at + 4, static_cast<uint32_t>(length));
        memcpy(chunk.data() + at + 8, text->data(), text->size());
    }
    if (chunk.size() == 12) return {};
    put32(chunk.data() + 4, static_cast<uint32_t>(chunk.size() - 8));
    return chunk;
}

class WavFileSink final : public SampleSink {
  public:
    WavFileSink(std::unique_ptr<OutputFile> file, int rate, int channels, SoundFileTags tags)
        : file_(std::move(file)), rate_(rate), channels_(channels), tags_(std::move(tags)) {
        // Sizes of nothing until the close: a file cut short holds no samples.
        uint8_t header[wav_header_bytes];
        make_header(header, rate_, 0, channels_);
        file_->write(header, sizeof header);
    }

    void take(const int16_t *samples, size_t count) override {
        if (finished_ || file_->failed()) return;
        file_->write(samples, count * sizeof *samples);
        data_bytes_ += count * sizeof *samples;
    }

    void finish() override {
        if (finished_) return;
        finished_ = true;
        // The texts follow the samples, in a file that stays plain WAV: an
        // RF64 file is read by fewer readers, some of which take all that
        // follows its header for samples.
        std::vector<uint8_t> info = info_chunk(tags_);
        if (riff_size(data_bytes_, info.size()) > std::numeric_limits<uint32_t>::max())
            info.clear();
        if (!info.empty()) file_->write(info.data(), info.size());
        uint8_t header[wav_header_bytes];
        make_header(header, rate_, data_bytes_, channels_, info.size());
        file_->seek(0);
        file_->write(header, sizeof header);
        file_->complete();
    }

    bool commit() override { return failure().empty() && file_->commit(); }

    std::string failure() const override { return file_->failed() ? file_->failure() : ""; }

  private:
    std::unique_ptr<OutputFile> file_;
    int rate_;
    int channels_;
    SoundFileTags tags_;
    uint64_t data_bytes_ = 0;
    bool finished_ = false;
};

class WavStreamSink final : public SampleSink {
  public:
    WavStreamSink(int fd, std::string name, int rate) : fd_(fd), name_(std::move(name)) {
        make_header(buffer_, rate, 0);
        put32(buffer_ + 4, unknown_size);
        put32(buffer_ + 48 + 28, unknown_size);
        buffered_ = wav_header_bytes;
    }

    void take(const int16_t *samples, size_t count) override {
        const auto *bytes = reinterpret_cast<const uint8_t *>(samples);
        size_t left = count * sizeof *samples;
        while (left > 0 && failure_.empty()) {
            const size_t part = std::min(left, sizeof buffer_ - buffered_);
            memcpy(buffer_ + buffered_, bytes, part);
            buffered_ += part;
            bytes += part;
            left -= part;
            if (buffered_ == sizeof buffer_) flush();
        }
    }

    void finish() override { flush(); }

    std::string failure() const override { return failure_; }

  private:
    void flush() {
        for (size_t done = 0; done < buffered_ && failure_.empty();) {
            const ssize_t wrote = write(fd_, buffer_ + done, buffered_ - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0)
                failure_ = "cannot write " + name_ + ": " + strerror(wrote < 0 ? errno : EIO);
            else
                done += static_cast<size_t>(wrote);
        }
        buffered_ = 0;
    }

    int fd_;
    std::string name_;
    std::string failure_;
    uint8_t buffer_[64 * 1024];
    size_t buffered_ = 0;
};

} // namespace

std::unique_ptr<SampleSink> open_wav_stream(int fd, const std::string &name, int rate) {
    return std::make_unique<WavStreamSink>(fd, name, rate);
}

std::unique_ptr<SampleSink> open_wav_file(std::unique_ptr<OutputFile> file, int rate, int channels,
                                          const SoundFileTags &tags) {
    return std::make_unique<WavFileSink>(std::move(file), rate, channels, tags);
}

} // namespace pc
