// SPDX-License-Identifier: MIT
// One song as the page plays or renders it: the real player run in process
// on the emulated PC in fast mode, its register writes with their virtual
// times, and the card's chip model rendering them, as far as it is asked,
// exactly as the card's sound outputs do. A key typed while it plays is
// given to the player at the virtual time the chip has reached: the player
// runs again with every key so far, and since everything before that time
// is the same, only what comes after it changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/emulated_pc/chip_output.h"
#include "platform/web/playback.h"
#include "tools/analysis/player_run.h"

namespace web {

class SongPlayback final : public Playback {
  public:
    // Takes a song file, or a MIDI file through the import; throws
    // std::runtime_error with what is wrong with it.
    explicit SongPlayback(std::vector<uint8_t> bytes);

    const std::vector<int16_t> &render_to(uint64_t target) override;
    const std::vector<int16_t> &made() const override { return made_; }
    bool ended() const override { return finished_; }
    uint64_t length() const override { return run_.end_clock / pc::clocks_per_chip_sample; }
    void type_key(uint8_t character) override;
    const std::vector<pc::RegisterWrite> &writes() const override { return run_.writes; }
    const std::string &title() const override { return title_; }

  private:
    void play();

    std::vector<uint8_t> song_;
    std::string title_;
    std::vector<songtool::TimedKey> keys_;
    songtool::PlayerRun run_;
    std::unique_ptr<pc::ChipOutput> chip_;
    size_t next_write_ = 0;
    uint64_t fed_until_ = 0; // every write before this virtual time is on the chip
    bool finished_ = false;
    std::vector<int16_t> made_;
};

} // namespace web
