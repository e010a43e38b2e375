// SPDX-License-Identifier: MIT
#include "tools/analysis/resample.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "tools/analysis/sound_file_reader.h"

namespace songtool {

namespace {

struct ResamplerDeleter {
    void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};

// A sample of the resampler's output as the file's 16 bits, rounded and
// kept in range (a resampled peak may overshoot full scale a little).
int16_t to_sample(float value) {
    const long scaled = std::lround(static_cast<double>(value) * 32768.0);
    return static_cast<int16_t>(std::clamp(scaled, -32768L, 32767L));
}

class Resampler final : public pc::SampleSink {
  public:
    static constexpr size_t block = SoundFileReader::block;

    Resampler(std::unique_ptr<pc::SampleSink> into, soxr_t resampler)
        : into_(std::move(into)), resampler_(resampler), in_(block),
          // Room for a block at the highest ratio, and the resampler's delay.
          out_(block * (highest_rate / lowest_rate + 1) + 4096), samples_(out_.size()) {}

    void take(const int16_t *samples, size_t count) override {
        while (count > 0) {
            const size_t part = std::min(count, block);
            for (size_t i = 0; i < part; ++i)
                in_[i] = static_cast<float>(samples[i]) / 32768.0f;
            process(part);
            samples += part;
            count -= part;
        }
    }

    void finish() override {
        // No input flushes what the resampler holds.
        while (process(0) > 0 && error_.empty()) {
        }
        into_->finish();
    }

    bool commit() override { return error_.empty() && into_->commit(); }

    std::string failure() const override { return error_.empty() ? into_->failure() : error_; }

  private:
    // Resamples `count` samples of the input block (none: the rest it
    // holds); returns the count made.
    size_t process(size_t count) {
        if (!error_.empty()) return 0;
        size_t made = 0;
        soxr_error_t error = soxr_process(resampler_.get(), count > 0 ? in_.data() : nullptr, count,
                                          nullptr, out_.data(), out_.size(), &made);
        if (error) {
            error_ = std::string("the resampler failed: ") + error;
            return 0;
        }
        for (size_t i = 0; i < made; ++i)
            samples_[i] = to_sample(out_[i]);
        into_->take(samples_.data(), made);
        return made;
    }

    std::unique_ptr<pc::SampleSink> into_;
    std::unique_ptr<soxr, ResamplerDeleter> resampler_;
    std::vector<float> in_, out_;
    std::vector<int16_t> samples_;
    std::string error_;
};

} // namespace

std::unique_ptr<pc::SampleSink> open_resampler(std::unique_ptr<pc::SampleSink> into, int from_rate,
                                               int to_rate, std::string &error) {
    soxr_error_t failed = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_t resampler = soxr_create(from_rate, to_rate, 1, &failed, &io, &quality, nullptr);
    if (!resampler) {
        error = std::string("the resampler cannot start: ") + failed;
        return nullptr;
    }
    return std::make_unique<Resampler>(std::move(into), resampler);
}

std::string resample_sound_file(const std::string &input, const std::string &output,
                                pc::SoundFileFormat format, int rate) {
    try {
        SoundFileReader reader(input);
        std::string failure;
        std::unique_ptr<pc::SampleSink> file = pc::open_sound_file(output, format, failure, rate);
        if (!file) return failure;
        std::unique_ptr<pc::SampleSink> sink =
            open_resampler(std::move(file), static_cast<int>(reader.rate()), rate, failure);
        if (!sink) return failure;
        // The file's samples are the 16-bit ones the player wrote, read
        // back as floats: they turn back into the same 16 bits.
        std::vector<float> in(SoundFileReader::block);
        std::vector<int16_t> samples(in.size());
        while (const size_t got = reader.read(in.data())) {
            for (size_t i = 0; i < got; ++i)
                samples[i] = to_sample(in[i]);
            sink->take(samples.data(), got);
        }
        sink->finish();
        if (!sink->failure().empty()) return sink->failure();
        if (!sink->commit())
            return sink->failure().empty() ? "cannot write " + output : sink->failure();
        return "";
    } catch (const std::exception &e) {
        return e.what();
    }
}

} // namespace songtool
