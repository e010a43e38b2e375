// SPDX-License-Identifier: MIT
#include "vgm_output.h"

#include <vector>

#include "device_hooks.h"
#include "gd3_tag.h"
#include "machine.h"

namespace pc {

namespace {

constexpr uint32_t vgm_rate = 44100;
constexpr uint32_t header_size = 0x80;
constexpr uint32_t ym3812_clock = 3579545;

constexpr uint8_t cmd_ym3812_write = 0x5A;
constexpr uint8_t cmd_wait = 0x61;
constexpr uint8_t cmd_wait_60th = 0x62;  // 735 samples
constexpr uint8_t cmd_wait_50th = 0x63;  // 882 samples
constexpr uint8_t cmd_wait_short = 0x70; // 0x7n: n + 1 samples
constexpr uint8_t cmd_end = 0x66;

void put_le32(uint8_t *at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

uint64_t vgm_sample_of(uint64_t time) {
    auto scaled = static_cast<unsigned __int128>(time) * vgm_rate * 2 + timer_clock_hz;
    return static_cast<uint64_t>(scaled / (2 * timer_clock_hz));
}

std::unique_ptr<VgmOutput> VgmOutput::open(const std::string &path, std::string &error) {
    std::unique_ptr<OutputFile> file = OutputFile::create(path, error);
    if (!file) return nullptr;
    // The header is written at the end, when its sizes are known.
    uint8_t blank[header_size] = {};
    file->write(blank, header_size);
    return std::unique_ptr<VgmOutput>(new VgmOutput(std::move(file)));
}

VgmOutput::VgmOutput(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}

void VgmOutput::put(const uint8_t *bytes, size_t count) { file_->write(bytes, count); }

void VgmOutput::wait_until(uint64_t time) {
    uint64_t target = vgm_sample_of(time);
    // The header counts samples and bytes in 32 bits: about 27 hours, 4 GiB.
    if (target > UINT32_MAX || file_->position() > UINT32_MAX - 16) {
        if (too_long_.empty())
            too_long_ = "cannot write " + file_->target() + ": longer than a VGM file can hold";
        return;
    }
    while (samples_written_ < target) {
        uint64_t left = target - samples_written_;
        uint32_t step = left > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(left);
        if (step <= 16) {
            uint8_t command = static_cast<uint8_t>(cmd_wait_short + (step - 1));
            put(&command, 1);
        } else if (step == 735) {
            put(&cmd_wait_60th, 1);
        } else if (step == 882) {
            put(&cmd_wait_50th, 1);
        } else {
            uint8_t command[3] = {cmd_wait, static_cast<uint8_t>(step),
                                  static_cast<uint8_t>(step >> 8)};
            put(command, 3);
        }
        samples_written_ += step;
    }
}

void VgmOutput::write(uint64_t time, uint8_t reg, uint8_t value) {
    if (finished_ || !failure().empty()) return;
    wait_until(time);
    uint8_t command[3] = {cmd_ym3812_write, reg, value};
    put(command, 3);
}

void VgmOutput::finish(uint64_t time) {
    if (finished_) return;
    finished_ = true;
    wait_until(time);
    put(&cmd_end, 1);
    uint64_t tag_at = file_->position();
    std::vector<uint8_t> tag = gd3_tag(device_hooks.song_tag());
    put(tag.data(), tag.size());
    uint64_t end = file_->position();

    uint8_t header[header_size] = {};
    header[0] = 'V', header[1] = 'g', header[2] = 'm', header[3] = ' ';
    put_le32(header + 0x04, static_cast<uint32_t>(end - 0x04));
    put_le32(header + 0x14, static_cast<uint32_t>(tag_at - 0x14));
    put_le32(header + 0x08, 0x00000151);
    put_le32(header + 0x18, static_cast<uint32_t>(samples_written_));
    put_le32(header + 0x34, header_size - 0x34);
    put_le32(header + 0x50, ym3812_clock);
    file_->seek(0);
    put(header, header_size);
    file_->complete();
}

bool VgmOutput::commit() { return too_long_.empty() && file_->commit(); }

std::string VgmOutput::failure() const { return file_->failed() ? file_->failure() : too_long_; }

} // namespace pc
