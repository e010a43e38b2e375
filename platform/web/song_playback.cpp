// SPDX-License-Identifier: MIT
#include "platform/web/song_playback.h"

#include <stdexcept>

#include "platform/emulated_pc/machine.h"
#include "platform/emulated_pc/parts.h"
#include "platform/emulated_pc/screen_display.h"
#include "platform/features/song_title.h"
#include "platform/web/kept_samples.h"
#include "platform/web/song_bytes_kind.h"
#include "tools/midi_import/midi_import.h"

namespace web {

namespace {

std::vector<uint8_t> song_of(std::vector<uint8_t> bytes) {
    if (song_bytes_kind(bytes) == SongBytesKind::song) return bytes;
    songtool::ImportOptions options;
    // A song to be heard once plays what fits, as songtool's exports do.
    options.end_early = true;
    return songtool::import_midi(bytes, options).song;
}

// The player's run powers the emulated PC on afresh, as a new process
// would; the menu's screen, which the page shows meanwhile, stays.
class ScreenKept {
  public:
    ScreenKept() : kept_(pc::parts.screen) {}
    ~ScreenKept() {
        pc::parts.screen = kept_;
        pc::display_present();
    }

  private:
    pc::Screen kept_;
};

} // namespace

SongPlayback::SongPlayback(std::vector<uint8_t> bytes) : song_(song_of(std::move(bytes))) {
    title_ = pc::song_title(song_.data(), song_.size());
    chip_ = std::make_unique<pc::ChipOutput>();
    chip_->add_sink(std::make_unique<KeptSamples>(made_));
    play();
}

void SongPlayback::play() {
    ScreenKept screen;
    run_ = songtool::run_player(song_, {}, keys_);
    if (!run_.played) throw std::runtime_error("the player does not take it as a song file");
}

const std::vector<int16_t> &SongPlayback::render_to(uint64_t target) {
    made_.clear();
    if (finished_) return made_;
    uint64_t until = target * pc::clocks_per_chip_sample;
    for (; next_write_ < run_.writes.size() && run_.writes[next_write_].time < until;
         ++next_write_) {
        const pc::RegisterWrite &write = run_.writes[next_write_];
        chip_->write(write.time, write.reg, write.value);
    }
    fed_until_ = std::max(fed_until_, until);
    if (until >= run_.end_clock) {
        chip_->finish(run_.end_clock);
        finished_ = true;
    } else {
        chip_->advance(until);
    }
    return made_;
}

void SongPlayback::type_key(uint8_t character) {
    if (finished_) return;
    uint64_t at = std::max(fed_until_, run_.start_clock);
    keys_.push_back({at - run_.start_clock, character});
    play();
}

} // namespace web
