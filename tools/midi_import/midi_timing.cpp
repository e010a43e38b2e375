// SPDX-License-Identifier: MIT
#include "tools/midi_import/midi_timing.h"

#include <algorithm>

namespace songtool {

namespace {

constexpr uint32_t default_tempo = 500000; // microseconds a quarter note: 120 beats a minute

struct TempoSegment {
    uint64_t tick;
    double seconds;      // at its start
    double tick_seconds; // the length of one of its ticks
};

// Seconds from the start of the ticks of one tempo map.
class TempoMap {
  public:
    TempoMap(const MidiDivision &division, std::vector<std::pair<uint64_t, uint32_t>> tempos)
        : smpte_(division.smpte()) {
        if (smpte_) {
            segments_.push_back({0, 0, division.smpte_tick_seconds()});
            return;
        }
        const double quarter = division.ticks_per_quarter() * 1e6;
        segments_.push_back({0, 0, default_tempo / quarter});
        std::stable_sort(tempos.begin(), tempos.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[tick, tempo] : tempos) {
            const TempoSegment &last = segments_.back();
            const double start = last.seconds + double(tick - last.tick) * last.tick_seconds;
            if (tick == last.tick) segments_.pop_back();
            segments_.push_back({tick, start, tempo / quarter});
        }
    }

    double seconds(uint64_t tick) {
        // Events come in order of their ticks, so the search starts where the
        // last one ended.
        if (at_ >= segments_.size() || segments_[at_].tick > tick) at_ = 0;
        while (at_ + 1 < segments_.size() && segments_[at_ + 1].tick <= tick)
            ++at_;
        const TempoSegment &s = segments_[at_];
        return s.seconds + double(tick - s.tick) * s.tick_seconds;
    }

  private:
    bool smpte_;
    std::vector<TempoSegment> segments_;
    size_t at_ = 0;
};

// A tempo event's microseconds a quarter note; 0 when it is not one that a
// song can be played at.
uint32_t tempo_of(const MidiEvent &event) {
    if (event.status != 0xFF || event.type != 0x51 || event.bytes.size() < 3) return 0;
    return static_cast<uint32_t>(event.bytes[0] << 16 | event.bytes[1] << 8 | event.bytes[2]);
}

std::vector<std::pair<uint64_t, uint32_t>> tempos_of(const MidiTrack &track, int &count) {
    std::vector<std::pair<uint64_t, uint32_t>> tempos;
    for (const MidiEvent &event : track.events)
        if (uint32_t tempo = tempo_of(event)) {
            tempos.push_back({event.tick, tempo});
            ++count;
        }
    return tempos;
}

} // namespace

MidiTimeline time_midi(const MidiFile &file) {
    MidiTimeline timeline;
    if (file.format == 2) {
        // A sequence of songs: each track starts where the one before ended.
        double start = 0;
        for (size_t t = 0; t < file.tracks.size(); ++t) {
            const MidiTrack &track = file.tracks[t];
            TempoMap map(file.division, tempos_of(track, timeline.tempo_events));
            for (const MidiEvent &event : track.events)
                timeline.events.push_back(
                    {start + map.seconds(event.tick), static_cast<int>(t), &event});
            start += map.seconds(track.end_tick);
        }
        timeline.end_seconds = start;
        return timeline;
    }

    // One tempo map for all tracks, from tempo events wherever they stand.
    std::vector<std::pair<uint64_t, uint32_t>> tempos;
    for (const MidiTrack &track : file.tracks) {
        auto more = tempos_of(track, timeline.tempo_events);
        tempos.insert(tempos.end(), more.begin(), more.end());
    }
    TempoMap map(file.division, tempos);

    // Merged by tick; among equal ticks the lower track first, each track in
    // its own order.
    struct Place {
        uint64_t tick;
        int track;
        const MidiEvent *event;
    };
    std::vector<Place> places;
    uint64_t end_tick = 0;
    for (size_t t = 0; t < file.tracks.size(); ++t) {
        for (const MidiEvent &event : file.tracks[t].events)
            places.push_back({event.tick, static_cast<int>(t), &event});
        end_tick = std::max(end_tick, file.tracks[t].end_tick);
    }
    std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });
    timeline.events.reserve(places.size());
    for (const Place &place : places)
        timeline.events.push_back({map.seconds(place.tick), place.track, place.event});
    timeline.end_seconds = map.seconds(end_tick);
    return timeline;
}

} // namespace songtool
