// SPDX-License-Identifier: MIT
#include "tools/midi_import/import_schedule.h"

#include <algorithm>
#include <numeric>

#include "platform/emulated_pc/machine.h"
#include "tools/midi_import/tick_work.h"

namespace songtool {

namespace {

// How long before its note a free voice may be prepared. The latest quiet
// tick is taken, so that the release of the voice's last note keeps its own
// timbre as long as it can.
constexpr uint32_t preset_window_ticks = 20;
// How much earlier than asked a note may end so that its voice's next note
// finds quiet ticks for its presets; it keeps at least half its length.
constexpr uint32_t early_end_ticks = 20;
// How late presets may make the player get to a tick with notes.
constexpr double preset_delay_seconds = 0.00025;
// A tick that the player would get to this close to a whole tick late moves
// on: the plan's clocks leave out a few of the player's (an interrupt that
// comes in the middle of a register write).
constexpr uint32_t keep_apart_margin = 50;

class Scheduler {
  public:
    Scheduler(std::vector<NotePlan> plans, const ScheduleOptions &options)
        : plans_(settled(std::move(plans))), options_(options),
          costs_(player_costs(options.rhythm_mode)),
          work_(options.tick_clocks, costs_.interrupt, heard_work()) {}

    Schedule run() {
        place_presets();
        add_note_events();
        keep_ticks_apart();
        return std::move(schedule_);
    }

  private:
    // What a voice must be given before a note, after the note before it.
    struct Needs {
        bool timbre = false, volume = false, bend = false;
    };

    static std::vector<NotePlan> settled(std::vector<NotePlan> plans);
    void for_each_heard(const NotePlan &p, auto add) const;
    std::vector<std::pair<uint32_t, uint32_t>> heard_work() const;
    void add_heard_work(const NotePlan &p, int sign);
    uint32_t change_cost(int voice, const NoteChange &c) const {
        return c.bend ? costs_.bend[voice] : costs_.volume[voice];
    }
    uint32_t note_on_cost(int voice) const {
        return costs_.note_on[voice] + (options_.zero_velocity_offs ? costs_.volume[voice] : 0);
    }
    Needs needs(const NotePlan *before, const NotePlan &p) const;
    uint32_t cost(const Needs &n, int voice) const {
        return (n.timbre ? costs_.timbre[voice] : 0) + (n.volume ? costs_.volume[voice] : 0) +
               (n.bend ? costs_.bend[voice] : 0);
    }
    void place_presets();
    void end_early(NotePlan &p, uint32_t tick);
    void add(std::vector<VoiceEvent> &track, uint32_t tick, VoiceEventKind kind, const NotePlan &p,
             int value, int note = -1) {
        track.push_back({tick, kind, p.voice, p.key, value, note, sequence_++});
    }
    void add_note_events();
    uint32_t event_cost(const VoiceEvent &e) const;
    void keep_ticks_apart();

    std::vector<NotePlan> plans_;
    const ScheduleOptions &options_;
    const PlayerCosts &costs_;
    TickWork work_;
    Schedule schedule_;
    uint32_t sequence_ = 0;
};

// A note that the next one on its voice starts before its end (the rounding
// of both to ticks) ends as that one starts, and one that would start with
// the one before it starts a tick later. Note-ons are the events whose time
// is heard: a note-off that would share their tick goes one tick earlier,
// when its note has begun by then. A note's changes lie inside it.
std::vector<NotePlan> Scheduler::settled(std::vector<NotePlan> plans) {
    std::stable_sort(plans.begin(), plans.end(), [](const NotePlan &a, const NotePlan &b) {
        return a.voice != b.voice ? a.voice < b.voice : a.on_tick < b.on_tick;
    });
    for (size_t i = 0; i < plans.size(); ++i) {
        NotePlan &p = plans[i];
        if (i + 1 < plans.size() && plans[i + 1].voice == p.voice) {
            NotePlan &next = plans[i + 1];
            next.on_tick = std::max(next.on_tick, p.on_tick + 1);
            p.off_tick = std::min(p.off_tick, next.on_tick);
        }
        p.off_tick = std::max(p.off_tick, p.on_tick + 1);
    }
    std::vector<uint32_t> on_ticks;
    on_ticks.reserve(plans.size());
    for (const NotePlan &p : plans)
        on_ticks.push_back(p.on_tick);
    std::sort(on_ticks.begin(), on_ticks.end());
    for (NotePlan &p : plans) {
        if (std::binary_search(on_ticks.begin(), on_ticks.end(), p.off_tick) &&
            p.off_tick - 1 > p.on_tick)
            --p.off_tick;
        std::vector<NoteChange> &changes = p.changes;
        changes.erase(std::remove_if(changes.begin(), changes.end(),
                                     [&](const NoteChange &c) { return c.tick >= p.off_tick; }),
                      changes.end());
        for (NoteChange &c : changes)
            c.tick = std::max(c.tick, p.on_tick);
    }
    return plans;
}

// Calls add(tick, clocks) for the work of each event a note sounds.
void Scheduler::for_each_heard(const NotePlan &p, auto add) const {
    add(p.on_tick, note_on_cost(p.voice));
    add(p.off_tick, costs_.note_off[p.voice]);
    for (const NoteChange &c : p.changes)
        add(c.tick, change_cost(p.voice, c));
}

// The conductor's first tick and the notes' work.
std::vector<std::pair<uint32_t, uint32_t>> Scheduler::heard_work() const {
    std::vector<std::pair<uint32_t, uint32_t>> work{{0, costs_.tempo + costs_.rhythm_switch}};
    work.reserve(plans_.size() * 3);
    for (const NotePlan &p : plans_)
        for_each_heard(p, [&](uint32_t tick, uint32_t clocks) { work.push_back({tick, clocks}); });
    return work;
}

void Scheduler::add_heard_work(const NotePlan &p, int sign) {
    for_each_heard(
        p, [&](uint32_t tick, uint32_t clocks) { work_.add_heard(tick, sign * int64_t(clocks)); });
}

Scheduler::Needs Scheduler::needs(const NotePlan *before, const NotePlan &p) const {
    int timbre = -1, volume = 0, bend = 0;
    if (before) {
        timbre = before->timbre;
        volume = before->volume;
        bend = before->bend;
        for (const NoteChange &c : before->changes)
            (c.bend ? bend : volume) = c.value;
    }
    Needs n;
    n.timbre = p.timbre != timbre;
    n.volume = p.volume != volume && !options_.zero_velocity_offs;
    n.bend = p.bend != bend && p.bends;
    return n;
}

// A note ends at `tick`, before its time, and its changes from then on go.
void Scheduler::end_early(NotePlan &p, uint32_t tick) {
    add_heard_work(p, -1);
    ++schedule_.ended_early;
    schedule_.most_early_ticks = std::max(schedule_.most_early_ticks, p.off_tick - tick);
    p.off_tick = tick;
    p.changes.erase(std::remove_if(p.changes.begin(), p.changes.end(),
                                   [&](const NoteChange &c) { return c.tick >= tick; }),
                    p.changes.end());
    add_heard_work(p, 1);
}

// The presets of each note, in the order of the notes' starts: the first
// note of a voice is prepared at the start; a later one in the latest tick
// after the note before it on its voice where its presets delay no note, or,
// when there is none, in one a little before that note's end, which then
// ends there; failing both, where they delay the notes least.
void Scheduler::place_presets() {
    std::vector<size_t> order(plans_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return plans_[a].on_tick < plans_[b].on_tick; });
    const uint32_t limit = static_cast<uint32_t>(preset_delay_seconds * pc::timer_clock_hz);
    for (size_t index : order) {
        NotePlan &p = plans_[index];
        NotePlan *before =
            index > 0 && plans_[index - 1].voice == p.voice ? &plans_[index - 1] : nullptr;
        Needs n = needs(before, p);
        uint32_t clocks = cost(n, p.voice);
        if (clocks == 0) continue;
        uint32_t tick = 0;
        bool own_track = false;
        if (before) {
            TickWork::Fit best;
            bool found = false, early = false;
            const uint32_t to = p.on_tick - 1;
            const uint32_t from =
                std::max(before->off_tick,
                         p.on_tick > preset_window_ticks ? p.on_tick - preset_window_ticks : 0);
            if (from <= to) {
                best = work_.place_preset(from, to, clocks, limit);
                found = true;
            }
            if (!found || !best.fits) {
                const uint32_t kept =
                    before->on_tick + std::max(1u, (before->off_tick - before->on_tick) / 2);
                const uint32_t early_from =
                    std::max(kept, p.on_tick > early_end_ticks ? p.on_tick - early_end_ticks : 0);
                const uint32_t early_to = std::min(before->off_tick, p.on_tick) - 1;
                if (early_from <= early_to) {
                    TickWork::Fit f = work_.place_preset(early_from, early_to, clocks, limit);
                    if (!found || f.fits || f.worst_late < best.worst_late) {
                        best = f;
                        found = early = true;
                    }
                }
            }
            if (found) {
                tick = best.tick;
                if (early) {
                    end_early(*before, tick);
                    n = needs(before, p);
                    clocks = cost(n, p.voice);
                }
            } else {
                // No tick between the two notes: the presets go in front of
                // the note on its own track.
                tick = p.on_tick;
                own_track = true;
            }
        }
        std::vector<VoiceEvent> &track = own_track ? schedule_.voices[p.voice] : schedule_.presets;
        if (n.timbre) add(track, tick, VoiceEventKind::timbre, p, p.timbre);
        if (n.volume) add(track, tick, VoiceEventKind::volume, p, p.volume);
        if (n.bend) add(track, tick, VoiceEventKind::bend, p, p.bend);
        if (own_track)
            work_.add_heard(tick, clocks);
        else
            work_.add_preset(tick, clocks);
    }
}

void Scheduler::add_note_events() {
    for (const NotePlan &p : plans_) {
        std::vector<VoiceEvent> &track = schedule_.voices[p.voice];
        add(track, p.on_tick, VoiceEventKind::note_on, p, p.volume, p.note);
        for (const NoteChange &c : p.changes)
            add(track, c.tick, c.bend ? VoiceEventKind::change_bend : VoiceEventKind::change_volume,
                p, c.value);
        add(track, p.off_tick, VoiceEventKind::note_off, p, 0);
    }
}

uint32_t Scheduler::event_cost(const VoiceEvent &e) const {
    switch (e.kind) {
    case VoiceEventKind::note_off:
        return costs_.note_off[e.voice];
    case VoiceEventKind::timbre:
        return costs_.timbre[e.voice];
    case VoiceEventKind::volume:
    case VoiceEventKind::change_volume:
        return costs_.volume[e.voice];
    case VoiceEventKind::bend:
    case VoiceEventKind::change_bend:
        return costs_.bend[e.voice];
    case VoiceEventKind::note_on:
        return note_on_cost(e.voice);
    }
    return 0;
}

// The whole song's ticks with their work, checked as the player will meet
// them: a tick it would get to a whole tick late moves on (ticks_kept_apart).
void Scheduler::keep_ticks_apart() {
    std::vector<std::pair<uint32_t, uint32_t>> work{{0, costs_.tempo + costs_.rhythm_switch}};
    auto gather = [&](const std::vector<VoiceEvent> &events) {
        for (const VoiceEvent &e : events)
            work.push_back({e.tick, event_cost(e)});
    };
    for (const std::vector<VoiceEvent> &events : schedule_.voices)
        gather(events);
    gather(schedule_.presets);
    std::sort(work.begin(), work.end());
    size_t ticks = 0;
    for (size_t i = 0; i < work.size(); ++i) {
        if (ticks > 0 && work[ticks - 1].first == work[i].first)
            work[ticks - 1].second += work[i].second;
        else
            work[ticks++] = work[i];
    }
    work.resize(ticks);
    const std::vector<uint32_t> placed =
        ticks_kept_apart(work, options_.tick_clocks, costs_.interrupt, keep_apart_margin);
    auto moved = [&](VoiceEvent &e) {
        auto at = std::lower_bound(work.begin(), work.end(), std::make_pair(e.tick, 0u));
        const uint32_t tick = placed[static_cast<size_t>(at - work.begin())];
        if (tick != e.tick && e.kind == VoiceEventKind::note_on) ++schedule_.moved_notes;
        e.tick = tick;
    };
    for (std::vector<VoiceEvent> &events : schedule_.voices)
        for (VoiceEvent &e : events)
            moved(e);
    for (VoiceEvent &e : schedule_.presets)
        moved(e);
}

} // namespace

Schedule schedule_voices(std::vector<NotePlan> plans, const ScheduleOptions &options) {
    return Scheduler(std::move(plans), options).run();
}

} // namespace songtool
