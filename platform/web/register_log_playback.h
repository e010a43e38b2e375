// SPDX-License-Identifier: MIT
// A VGM file as the page plays it: its YM3812 rendered by the chip model as
// songtool renders it, at the rate its clock gives. Escape stops it; there
// is no player to switch the sound.
#pragma once

#include "platform/web/playback.h"

namespace web {

class RegisterLogPlayback final : public Playback {
  public:
    explicit RegisterLogPlayback(const std::vector<uint8_t> &vgm);

    const std::vector<int16_t> &render_to(uint64_t target) override;
    const std::vector<int16_t> &made() const override { return made_; }
    bool ended() const override { return at_ >= samples_.size(); }
    uint64_t length() const override { return samples_.size(); }
    void type_key(uint8_t character) override;
    const std::vector<pc::RegisterWrite> &writes() const override { return writes_; }
    const std::string &title() const override { return title_; }

  private:
    std::vector<int16_t> samples_; // the whole render, made at once
    size_t at_ = 0;
    std::vector<int16_t> made_;
    std::vector<pc::RegisterWrite> writes_;
    std::string title_;
};

} // namespace web
