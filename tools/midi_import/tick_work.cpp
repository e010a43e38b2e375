// SPDX-License-Identifier: MIT
#include "tools/midi_import/tick_work.h"

#include <algorithm>
#include <iterator>

namespace songtool {

// A tick's interrupt costs its work at every tick, whether the player is
// idle then or still busy with an earlier tick: what is left of each tick
// for the events is its capacity, and lateness grows by a tick's work less
// the capacity of the ticks until the next one.
TickWork::TickWork(uint32_t tick_clocks, uint32_t interrupt_clocks,
                   std::vector<std::pair<uint32_t, uint32_t>> heard)
    : capacity_(int64_t(tick_clocks) - interrupt_clocks) {
    std::sort(heard.begin(), heard.end());
    for (const auto &[tick, clocks] : heard) {
        if (!ticks_.empty() && ticks_.rbegin()->first == tick) {
            ticks_.rbegin()->second.heard += clocks;
            continue;
        }
        const int64_t late =
            late_after(ticks_.empty() ? ticks_.end() : std::prev(ticks_.end()), tick);
        ticks_.emplace_hint(ticks_.end(), tick, Tick{clocks, 0, late});
    }
}

int64_t TickWork::late_after(Ticks::const_iterator before, uint32_t tick, int64_t extra) const {
    if (before == ticks_.end()) return 0;
    const Tick &b = before->second;
    const int64_t left =
        b.late + b.heard + b.presets + extra - int64_t(tick - before->first) * capacity_;
    return std::max<int64_t>(0, left);
}

void TickWork::add(uint32_t tick, int64_t heard, int64_t presets) {
    auto it = ticks_.find(tick);
    if (it == ticks_.end()) {
        it = ticks_.emplace(tick, Tick{}).first;
        it->second.late = late_after(it == ticks_.begin() ? ticks_.end() : std::prev(it), tick);
    }
    it->second.heard += heard;
    it->second.presets += presets;
    Ticks::iterator from = it;
    if (it->second.heard == 0 && it->second.presets == 0) {
        // An empty tick leaves no trace: the ticks after it follow the one before.
        if (it == ticks_.begin()) {
            from = ticks_.erase(it);
            if (from == ticks_.end()) return;
            from->second.late = 0;
        } else {
            from = std::prev(ticks_.erase(it));
        }
    }
    for (auto next = std::next(from); next != ticks_.end(); from = next++) {
        const int64_t late = late_after(from, next->first);
        if (late == next->second.late) break;
        next->second.late = late;
    }
}

void TickWork::add_heard(uint32_t tick, int64_t clocks) { add(tick, clocks, 0); }

void TickWork::add_preset(uint32_t tick, int64_t clocks) { add(tick, 0, clocks); }

uint32_t TickWork::lateness(uint32_t tick) const {
    auto it = ticks_.lower_bound(tick);
    if (it != ticks_.end() && it->first == tick) return static_cast<uint32_t>(it->second.late);
    return static_cast<uint32_t>(
        late_after(it == ticks_.begin() ? ticks_.end() : std::prev(it), tick));
}

int64_t TickWork::worst_late_with(uint32_t tick, int64_t extra, int64_t limit, bool &fits) const {
    auto it = ticks_.lower_bound(tick);
    int64_t carry; // the work left at `tick`'s start and of `tick` itself
    if (it != ticks_.end() && it->first == tick) {
        const Tick &t = it->second;
        carry = t.late + t.heard + t.presets + extra;
        ++it;
    } else {
        carry = late_after(it == ticks_.begin() ? ticks_.end() : std::prev(it), tick) + extra;
    }
    uint32_t before = tick;
    int64_t worst = 0;
    fits = true;
    for (; it != ticks_.end(); ++it) {
        const Tick &t = it->second;
        const int64_t late = std::max<int64_t>(0, carry - int64_t(it->first - before) * capacity_);
        if (late <= t.late) break; // absorbed: nothing later changes
        if (t.heard > 0) {
            worst = std::max(worst, late);
            if (late > std::max(limit, t.late)) fits = false;
        }
        carry = late + t.heard + t.presets;
        before = it->first;
    }
    return worst;
}

TickWork::Fit TickWork::place_preset(uint32_t from, uint32_t to, uint32_t clocks,
                                     uint32_t limit) const {
    Fit best;
    bool any = false;
    for (uint32_t tick = to;; --tick) {
        bool fits = false;
        const int64_t worst = worst_late_with(tick, clocks, limit, fits);
        if (fits) return {tick, true, static_cast<uint32_t>(worst)};
        if (!any || worst < int64_t(best.worst_late)) best = {tick, false, uint32_t(worst)};
        any = true;
        if (tick <= from) break;
    }
    return best;
}

std::vector<uint32_t> ticks_kept_apart(const std::vector<std::pair<uint32_t, uint32_t>> &work,
                                       uint32_t tick_clocks, uint32_t interrupt_clocks,
                                       uint32_t margin) {
    const int64_t capacity = int64_t(tick_clocks) - interrupt_clocks;
    std::vector<uint32_t> placed;
    placed.reserve(work.size());
    int64_t done = 0; // when the work so far ends, in capacities from tick 0
    for (const auto &[tick, clocks] : work) {
        int64_t at = tick;
        if (!placed.empty()) at = std::max<int64_t>(at, placed.back() + 1);
        const int64_t late = done - at * capacity;
        if (late + margin >= capacity) at += (late + margin) / capacity;
        placed.push_back(static_cast<uint32_t>(at));
        done = std::max(done, at * capacity) + clocks;
    }
    return placed;
}

} // namespace songtool
