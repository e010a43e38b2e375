// SPDX-License-Identifier: MIT
// A test of the player in process: the FM driver's fixture, with the clock
// driver's and the player's state at their values of program load too and
// the console kept from the host (what the player writes is kept for
// pc::console_output), and the player's playback phase on a song.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "clock/clock_state.h"
#include "player/player_state.h"
#include "support/fm_driver_test.h"
#include "support/song_bytes.h"
#include "tools/analysis/player_run.h"

class PlayerTest : public FmDriverTest {
  protected:
    void power_on() override {
        FmDriverTest::power_on();
        clock_reset();
        player_reset();
        pc::console_use_host(false);
    }

    // The playback phase on `song`, with `keys` typed at their times from the
    // start of play; the image stays for the test's whole run.
    songtool::PlaybackTimes play(const Bytes &song,
                                 const std::vector<songtool::TimedKey> &keys = {}) {
        images_.push_back(std::make_unique<ExactImage>(song));
        times_ = songtool::play_song(images_.back()->image(), keys);
        return times_;
    }

    // The register writes from `from` to before `to`, in timer input clocks
    // from the start of the last play.
    std::vector<RegisterPair>
    writes_between(uint64_t from, uint64_t to = std::numeric_limits<uint64_t>::max() / 2) const {
        std::vector<RegisterPair> writes;
        for (const pc::RegisterWrite &w : pc::card_writes())
            if (w.time >= times_.start + from && w.time < times_.start + to)
                writes.emplace_back(w.reg, w.value);
        return writes;
    }

    std::vector<std::unique_ptr<ExactImage>> images_;
    songtool::PlaybackTimes times_;
};
