// SPDX-License-Identifier: MIT
#include "tools/midi_import/import_images.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "tools/midi_import/midi_performance.h"
#include "tools/song_files/song_writer.h"

namespace songtool {

namespace {

// The longest wait the player takes between two events, less a margin.
constexpr uint32_t longest_rest_ticks = 60000;

const char *voice_name(int voice, bool rhythm_mode) {
    static const char *melodic[voice_limit] = {"voice 0", "voice 1", "voice 2", "voice 3",
                                               "voice 4", "voice 5", "voice 6", "voice 7",
                                               "voice 8", "cymbal",  "hi-hat"};
    static const char *drums[3] = {"bass drum", "snare drum", "tom-tom"};
    return rhythm_mode && voice >= 6 && voice <= 8 ? drums[voice - 6] : melodic[voice];
}

// The events of a track in the span [from, to), or from `from` on.
struct Span {
    const VoiceEvent *begin;
    const VoiceEvent *end;
};

Span span_of(const std::vector<VoiceEvent> &events, uint32_t from, uint32_t to, bool last) {
    auto by_tick = [](const VoiceEvent &e, uint32_t tick) { return e.tick < tick; };
    auto first = std::lower_bound(events.begin(), events.end(), from, by_tick);
    auto after = last ? events.end() : std::lower_bound(first, events.end(), to, by_tick);
    return {events.data() + (first - events.begin()), events.data() + (after - events.begin())};
}

class ImageWriter {
  public:
    ImageWriter(const SongHeading &heading, uint32_t from)
        : heading_(heading), from_(from), first_(from == 0), writer_(heading.division) {}

    void write_event(TrackWriter &w, const VoiceEvent &e) {
        const uint32_t tick = e.tick - from_;
        switch (e.kind) {
        case VoiceEventKind::timbre: {
            // The voice's first instrument is named; the names of the later
            // ones would cost more than the song can spare.
            const size_t timbre = static_cast<size_t>(e.value);
            if (heading_.names && first_ && !named_[e.voice])
                w.instrument_name(tick, heading_.timbre_names[timbre]);
            named_[e.voice] = true;
            w.timbre(tick, e.voice, heading_.timbres[timbre]);
            break;
        }
        case VoiceEventKind::volume:
        case VoiceEventKind::change_volume:
            w.key_pressure(tick, e.voice, e.key, e.value);
            break;
        case VoiceEventKind::bend:
        case VoiceEventKind::change_bend:
            w.pitch_bend(tick, e.voice, bend_centre + e.value * 32);
            break;
        case VoiceEventKind::note_on:
            w.note_on(tick, e.voice, e.key, e.value);
            break;
        case VoiceEventKind::note_off:
            if (heading_.zero_velocity_offs)
                w.note_on(tick, e.voice, e.key, 0);
            else
                w.note_off(tick, e.voice, e.key);
            break;
        }
    }

    std::vector<uint8_t> write(const ImportedEvents &events, uint32_t to, bool last) {
        const uint32_t end = (last ? std::max(events.end_tick, from_) : to) - from_;
        Span spans[voice_limit];
        for (int voice = 0; voice < voice_limit; ++voice)
            spans[voice] = span_of(events.voices[voice], from_, to, last);
        const Span presets = span_of(events.presets, from_, to, last);

        TrackWriter &conductor = writer_.add_track();
        if (first_) {
            conductor.track_name(0, heading_.title);
            conductor.tempo(0, static_cast<uint32_t>(heading_.tempo));
            if (heading_.rhythm_mode) conductor.rhythm_mode(0, true);
            if (heading_.bend_range > 0) conductor.bend_range(0, heading_.bend_range);
        }
        // The player takes no wait of more than 65535 ticks: a long rest is
        // cut by markers, which it passes over.
        std::vector<uint32_t> ticks{0, end};
        for (const Span &s : spans)
            for (const VoiceEvent *e = s.begin; e != s.end; ++e)
                ticks.push_back(e->tick - from_);
        for (const VoiceEvent *e = presets.begin; e != presets.end; ++e)
            ticks.push_back(e->tick - from_);
        std::sort(ticks.begin(), ticks.end());
        for (size_t i = 1; i < ticks.size(); ++i)
            for (uint32_t t = ticks[i - 1] + longest_rest_ticks; t < ticks[i];
                 t += longest_rest_ticks)
                conductor.meta(t, 0x06, {'r', 'e', 's', 't'});
        conductor.end(end);

        // The presets track comes after the voices' tracks, so that it is
        // played after them in each tick.
        for (int voice = 0; voice < voice_limit; ++voice)
            write_track(spans[voice], voice_name(voice, heading_.rhythm_mode), end);
        write_track(presets, "presets", end);
        return writer_.bytes();
    }

  private:
    void write_track(const Span &span, const char *name, uint32_t end) {
        if (span.begin == span.end) return;
        TrackWriter &w = writer_.add_track();
        if (heading_.names && first_) w.track_name(0, name);
        for (const VoiceEvent *e = span.begin; e != span.end; ++e)
            write_event(w, *e);
        w.end(end);
    }

    const SongHeading &heading_;
    uint32_t from_;
    bool first_;
    SongWriter writer_;
    bool named_[voice_limit] = {};
};

} // namespace

std::vector<uint8_t> write_image(const ImportedEvents &events, const SongHeading &heading,
                                 uint32_t from, uint32_t to, bool last) {
    return ImageWriter(heading, from).write(events, to, last);
}

namespace {

uint32_t event_cost(const VoiceEvent &e, const PlayerCosts &costs) {
    switch (e.kind) {
    case VoiceEventKind::timbre:
        return costs.timbre[e.voice];
    case VoiceEventKind::volume:
    case VoiceEventKind::change_volume:
        return costs.volume[e.voice];
    case VoiceEventKind::bend:
    case VoiceEventKind::change_bend:
        return costs.bend[e.voice];
    case VoiceEventKind::note_on:
        return costs.note_on[e.voice] + costs.volume[e.voice];
    case VoiceEventKind::note_off:
        return costs.note_off[e.voice];
    }
    return 0;
}

// The ticks at which an image may end, which the next begins with: ticks of
// events before which the player is idle for a whole tick. The player's
// work is followed tick by tick, each tick's starting when the tick comes or
// when the work before it is done, taken half as long again to be sure.
std::vector<uint32_t> image_ends(const ImportedEvents &events, const PlayerCosts &costs,
                                 uint32_t tick_clocks) {
    std::map<uint32_t, uint64_t> work; // clocks, by tick
    for (const auto &track : events.voices)
        for (const VoiceEvent &e : track)
            work[e.tick] += event_cost(e, costs);
    for (const VoiceEvent &e : events.presets)
        work[e.tick] += event_cost(e, costs);
    std::vector<uint32_t> ends;
    uint64_t busy_until = 0; // in timer clocks from the start
    for (const auto &[tick, clocks] : work) {
        const uint64_t start = uint64_t(tick) * tick_clocks;
        if (busy_until + tick_clocks <= start) ends.push_back(tick);
        busy_until = std::max(busy_until, start) + (costs.interrupt + clocks) * 3 / 2;
    }
    return ends;
}

// The latest of `ends` after `from` at which the image from `from` fits in
// `largest` bytes, found by halving (the bytes grow with the span), and the
// image; none (an empty image) when even the first does not fit.
std::pair<uint32_t, std::vector<uint8_t>> latest_end(const ImportedEvents &events,
                                                     const SongHeading &heading, uint32_t from,
                                                     const std::vector<uint32_t> &ends,
                                                     size_t largest) {
    std::pair<uint32_t, std::vector<uint8_t>> best{0, {}};
    size_t low =
        static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), from) - ends.begin());
    size_t high = ends.size(); // the first that does not fit, or the end
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        std::vector<uint8_t> image = write_image(events, heading, from, ends[mid], false);
        if (image.size() <= largest) {
            best = {ends[mid], std::move(image)};
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return best;
}

} // namespace

std::vector<std::vector<uint8_t>> cut_images(const ImportedEvents &events,
                                             const SongHeading &heading, size_t largest,
                                             const PlayerCosts &costs, uint32_t tick_clocks) {
    const std::vector<uint32_t> ends = image_ends(events, costs, tick_clocks);
    std::vector<std::vector<uint8_t>> images;
    uint32_t from = 0;
    for (;;) {
        std::vector<uint8_t> rest = write_image(events, heading, from, 0, true);
        if (rest.size() <= largest) {
            images.push_back(std::move(rest));
            return images;
        }
        auto [end, image] = latest_end(events, heading, from, ends, largest);
        // A player never idle for a tick over a whole image's events: the
        // song cannot be cut where the next image is reached at its tick.
        if (image.empty())
            throw std::runtime_error("no end of a song image within " + std::to_string(largest) +
                                     " bytes where the player is idle");
        images.push_back(std::move(image));
        from = end;
    }
}

} // namespace songtool
