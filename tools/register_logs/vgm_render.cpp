// SPDX-License-Identifier: MIT
#include "tools/register_logs/vgm_render.h"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/emulated_pc/output_stage.h"
#include "platform/emulated_pc/sample_sink.h"
#include "platform/emulated_pc/sound_file_sink.h"
#include "tools/register_logs/vgm_file.h"
#include "tools/song_files/length_text.h"
#include "tools/song_files/song_file.h"
#include "ym3812/chip.h"

namespace songtool {

namespace {

volatile sig_atomic_t end_request = 0;

void note_end_request(int number) { end_request = number; }

// While a render runs, the requests to end are noted, not obeyed: the
// render stops at its next block and removes what it wrote.
class EndRequestsNoted {
  public:
    EndRequestsNoted() {
        end_request = 0;
        struct sigaction note = {};
        note.sa_handler = note_end_request;
        sigemptyset(&note.sa_mask);
        for (size_t i = 0; i < count; ++i) {
            sigaction(numbers[i], nullptr, &saved_[i]);
            if (saved_[i].sa_handler != SIG_IGN) sigaction(numbers[i], &note, nullptr);
        }
    }
    ~EndRequestsNoted() {
        for (size_t i = 0; i < count; ++i)
            sigaction(numbers[i], &saved_[i], nullptr);
    }
    EndRequestsNoted(const EndRequestsNoted &) = delete;
    EndRequestsNoted &operator=(const EndRequestsNoted &) = delete;

  private:
    static constexpr int numbers[] = {SIGINT, SIGTERM, SIGHUP};
    static constexpr size_t count = sizeof numbers / sizeof numbers[0];
    struct sigaction saved_[count];
};

} // namespace

int vgm_render_end_request() { return end_request; }

void render_vgm_part(const VgmChipPart &part, pc::SampleSink &sink, bool raw, bool (*stopped)()) {
    ym3812::Chip chip;
    ym3812::chip_reset(chip);
    pc::OutputStage stage(static_cast<int>(part.sample_rate));
    uint64_t rendered = 0;
    // The chip's sample that a time of the file's grid falls in.
    auto chip_sample = [&](uint64_t vgm_sample) {
        return static_cast<uint64_t>(
            static_cast<unsigned __int128>(vgm_sample) * part.clock /
            (uint64_t{ym3812::master_clocks_per_sample} * vgm_sample_rate));
    };
    auto render_until = [&](uint64_t target) {
        int16_t block[4096];
        while (rendered < target && !(stopped && stopped())) {
            size_t count = static_cast<size_t>(std::min<uint64_t>(target - rendered, 4096));
            ym3812::chip_render(chip, block, count);
            if (!raw) stage.filter(block, count);
            sink.take(block, count);
            rendered += count;
        }
    };
    for (const ChipWrite &write : part.writes) {
        render_until(chip_sample(write.sample));
        ym3812::chip_write(chip, write.reg, write.value);
    }
    render_until(chip_sample(part.samples));
}

std::string render_vgm(const std::string &vgm_path, const std::string &output,
                       const std::string &kind, double longest_seconds, bool raw) {
    VgmChipPart part;
    try {
        part = read_vgm_chip_part(read_file(vgm_path));
    } catch (const SourceError &e) {
        return e.message;
    } catch (const std::exception &e) {
        return e.what();
    }
    const std::string allowed = "longer than the " + describe_length(longest_seconds) +
                                " allowed (--longest HOURS allows more)";
    const double seconds = double(part.samples) / vgm_sample_rate;
    if (seconds > longest_seconds)
        return "the file lasts " + describe_length(seconds) + ", " + allowed;
    // A clock far above the chip's own makes many more samples of each
    // second: the render may make as many as the longest at the chip's own.
    const double chip_seconds = seconds * part.sample_rate / pc::chip_sample_rate;
    if (chip_seconds > longest_seconds)
        return "the file's " + describe_length(seconds) + " at its YM3812's clock of " +
               std::to_string(part.clock) + " Hz make as many samples as " +
               describe_length(chip_seconds) + " at the chip's own clock, " + allowed;
    std::string error;
    std::unique_ptr<pc::SampleSink> sink = pc::open_sound_file(
        output, kind == "flac" ? pc::SoundFileFormat::flac : pc::SoundFileFormat::wav, error,
        static_cast<int>(part.sample_rate));
    if (!sink) return error;

    EndRequestsNoted requests;
    render_vgm_part(part, *sink, raw, [] { return end_request != 0; });
    if (end_request != 0)
        return std::string("the render was ended by ") + strsignal(end_request) +
               "; nothing was written";
    sink->finish();
    if (!sink->failure().empty()) return sink->failure();
    if (!sink->commit())
        return sink->failure().empty() ? "cannot write " + output : sink->failure();
    return "";
}

} // namespace songtool
