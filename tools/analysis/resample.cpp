// SPDX-License-Identifier: MIT
#include "tools/analysis/resample.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/emulated_pc/sample_sink.h"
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

} // namespace

std::string resample_sound_file(const std::string &input, const std::string &output,
                                pc::SoundFileFormat format, int rate) {
    try {
        SoundFileReader reader(input);
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        std::unique_ptr<soxr, ResamplerDeleter> resampler(
            soxr_create(reader.rate(), rate, 1, &error, &io, &quality, nullptr));
        if (!resampler) return std::string("the resampler cannot start: ") + error;
        std::string failure;
        std::unique_ptr<pc::SampleSink> sink = pc::open_sound_file(output, format, failure, rate);
        if (!sink) return failure;

        std::vector<float> in(SoundFileReader::block);
        // Room for a block at the highest ratio, and the resampler's delay.
        std::vector<float> out(SoundFileReader::block * (highest_rate / lowest_rate + 1) + 4096);
        std::vector<int16_t> samples(out.size());
        for (;;) {
            const size_t got = reader.read(in.data());
            size_t made = 0;
            // Past the input's end, no input flushes what the resampler holds.
            error = soxr_process(resampler.get(), got > 0 ? in.data() : nullptr, got, nullptr,
                                 out.data(), out.size(), &made);
            if (error) return std::string("the resampler failed: ") + error;
            for (size_t i = 0; i < made; ++i)
                samples[i] = to_sample(out[i]);
            sink->take(samples.data(), made);
            if (got == 0 && made == 0) break;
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
