// SPDX-License-Identifier: MIT
// The player's work tick by tick, as the import converter plans a song: the
// timer clocks of the events in each tick, and how late the player gets to
// each tick when the work of one runs past the next.
//
// The sequencer plays a tick's events track by track. The converter puts
// what a note sounds (note-ons, note-offs, the changes while it sounds) on
// the voices' tracks, and what only prepares a voice for its next note (a
// timbre, a volume, a bend) on a presets track after them: a tick's presets
// never delay the notes of their own tick, only those of the ticks after it,
// when its work outlasts the tick. Times are in timer clocks; a tick's work
// starts at its interrupt, after the interrupt's own work, or when the work
// before it is done if that is later: that is its lateness.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace songtool {

class TickWork {
  public:
    // `heard` holds the work on the voices' tracks, a tick's in one or more
    // parts, in any order.
    TickWork(uint32_t tick_clocks, uint32_t interrupt_clocks,
             std::vector<std::pair<uint32_t, uint32_t>> heard = {});

    // Work on the voices' tracks (negative: taken away again).
    void add_heard(uint32_t tick, int64_t clocks);
    // Work on the presets track.
    void add_preset(uint32_t tick, int64_t clocks);

    // How many clocks after its interrupt the player gets to `tick`.
    uint32_t lateness(uint32_t tick) const;

    struct Fit {
        uint32_t tick = 0;
        bool fits = false;       // no tick with heard work is made later than the limit
        uint32_t worst_late = 0; // the latest that a tick with heard work is then
    };
    // Where `clocks` of presets go in [from, to]: the latest tick at which no
    // tick with heard work after it is made later than `limit` (nor one that
    // is later already any later), else the one that makes them least late.
    Fit place_preset(uint32_t from, uint32_t to, uint32_t clocks, uint32_t limit) const;

  private:
    struct Tick {
        int64_t heard = 0;
        int64_t presets = 0;
        int64_t late = 0;
    };
    using Ticks = std::map<uint32_t, Tick>;
    void add(uint32_t tick, int64_t heard, int64_t presets);
    // The lateness at `tick` that the worked tick `before` leaves (an end
    // of the map: none).
    int64_t late_after(Ticks::const_iterator before, uint32_t tick, int64_t extra = 0) const;
    // The latest that a tick with heard work after `tick` gets with `extra`
    // more work at `tick` (0 when none is made later).
    int64_t worst_late_with(uint32_t tick, int64_t extra, int64_t limit, bool &fits) const;

    int64_t capacity_; // the clocks of a tick that are left for its events
    Ticks ticks_;
};

// The ticks that a song's worked ticks are moved to, in order, so that the
// player never falls behind for good: when it gets to a tick a whole tick
// late (less `margin` clocks), the clock driver would drop the ticks it
// missed, so that tick moves on to the one at which the player gets to it,
// which leaves its time as it was; the ticks after it stay after it.
// `work` holds each tick with the clocks of its work, in order of the ticks.
std::vector<uint32_t> ticks_kept_apart(const std::vector<std::pair<uint32_t, uint32_t>> &work,
                                       uint32_t tick_clocks, uint32_t interrupt_clocks,
                                       uint32_t margin);

} // namespace songtool
