// SPDX-License-Identifier: MIT
#include "tools/midi_import/midi_import.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "tools/midi_import/channel_settings.h"
#include "tools/midi_import/general_midi_bank.h"
#include "tools/midi_import/import_clock.h"
#include "tools/midi_import/import_images.h"
#include "tools/midi_import/import_schedule.h"
#include "tools/midi_import/import_texts.h"
#include "tools/midi_import/import_thinning.h"
#include "tools/midi_import/midi_performance.h"
#include "tools/midi_import/note_loudness.h"
#include "tools/midi_import/voice_allocation.h"
#include "tools/song_files/song_writer.h"

namespace songtool {

namespace {

// After the last note the song runs on for its release.
constexpr double release_tail_seconds = 0.5;
// A note is held at least this long, so that its attack is heard.
constexpr double shortest_note_seconds = 0.01;
// The bytes of the song's title that a song thinned of its names keeps.
constexpr size_t longest_thinned_title = 80;

constexpr int tom_tuning_key = 36; // the tom-tom's pitch after the mode switch

// A note moved into the range of the chip's pitches by octaves.
int fold_key(int key) {
    while (key > highest_key)
        key -= 12;
    while (key < lowest_key)
        key += 12;
    return key;
}

// A note as it is played on its voice.
struct Played {
    size_t note = 0; // in the performance
    int voice = 0;
    int timbre = 0; // index; the drum's timbre on a drum voice
    bool drum_voice = false;
    int key = 60;
    int channel = 0;
    bool follows_channel = true; // melodic notes follow volume and bend changes
    double level_db = 0;         // the percussion key's level
    double on = 0, off = 0;
    uint32_t on_tick = 0, off_tick = 0;
};

class Importer {
  public:
    Importer(const std::vector<uint8_t> &midi, const ImportOptions &options);
    ImportResult run();

  private:
    int timbre_index(const std::string &name);
    std::vector<VoiceRequest> requests(bool rhythm_mode);
    void choose_mode();
    std::vector<bool> outer_notes() const;
    std::vector<Played> played_notes(const Thinning &thinning);
    NotePlan plan(const Played &p, const Thinning &thinning) const;
    ImportedEvents compose(const Thinning &thinning, ImportReport &report);
    SongHeading heading(const Thinning &thinning) const;
    std::vector<uint8_t> write(const Thinning &thinning, ImportReport &report);
    void report_notes(const std::vector<Played> &played, const ImportedEvents &events,
                      ImportReport &report) const;
    int volume_of(const Played &p, double t) const;
    int bend_of(const Played &p, double t) const;
    bool one_operator_drum(const Played &p) const {
        return p.drum_voice && p.voice != bass_drum_voice;
    }

    const ImportOptions &options_;
    MidiFile file_;
    MidiTimeline timeline_;
    Performance performance_;
    GeneralMidiBank bank_;
    ChannelSettings settings_;
    std::vector<std::string> timbre_names_;
    std::map<std::string, int> timbre_indices_;
    bool rhythm_mode_ = false;
    std::vector<VoiceRequest> requests_;
    std::vector<VoicePlacement> placements_;
    AllocationCounts counts_;
    AllocationCounts allocator_counts_; // with no timbres kept: the allocator's own
    double timbre_hold_seconds_ = 0;    // of the placements
    int unmapped_ = 0;
    int bend_range_ = 0;
};

Importer::Importer(const std::vector<uint8_t> &midi, const ImportOptions &options)
    : options_(options), file_(read_midi(midi)), timeline_(time_midi(file_)),
      performance_(perform(timeline_)), bank_(general_midi_bank(options.banks)),
      settings_(performance_) {
    if (performance_.notes.empty())
        throw MidiError(file_.tracks.front().offset, "the file's tracks hold no note to play",
                        file_.warnings);
}

int Importer::timbre_index(const std::string &name) {
    auto found = timbre_indices_.find(name);
    if (found != timbre_indices_.end()) return found->second;
    const int index = static_cast<int>(timbre_names_.size());
    timbre_names_.push_back(name);
    timbre_indices_[name] = index;
    return index;
}

// What each note asks of the chip in one mode.
std::vector<VoiceRequest> Importer::requests(bool rhythm_mode) {
    std::vector<VoiceRequest> result;
    result.reserve(performance_.notes.size());
    unmapped_ = 0;
    for (const PerformedNote &n : performance_.notes) {
        VoiceRequest r;
        r.on = n.on;
        // Every note holds its voice for its attack to be heard, so that
        // notes of no length at one instant do not all take one voice.
        r.off = std::max(n.off, n.on + shortest_note_seconds);
        r.key_off = std::max(n.key_off, n.on + shortest_note_seconds);
        const double db =
            loudness_db(n.velocity, settings_.at(n.channel, ChannelChange::volume, n.on),
                        settings_.at(n.channel, ChannelChange::expression, n.on));
        r.loudness_db = db;
        std::string fade_timbre;
        if (n.percussion) {
            const PercussionKey &key = bank_.percussion[n.key];
            r.melodic = false;
            if (!key.defined) {
                ++unmapped_;
            } else {
                // A percussion sound rings for its own time, whatever the
                // note's length; a new stroke of the same drum ends it.
                r.off = r.key_off = n.on + key.ring_seconds;
                r.loudness_db = std::min(0.0, db + key.level_db);
                if (rhythm_mode)
                    for (const DrumSound &s : key.rhythm)
                        r.choices.push_back({s.drum, s.drum >= 0 ? -1 : timbre_index(s.timbre)});
                if (r.choices.empty()) r.choices.push_back({-1, timbre_index(key.melodic.timbre)});
                r.key = key.melodic.note;
                r.steals = !rhythm_mode;
                fade_timbre = key.melodic.timbre;
            }
        } else {
            fade_timbre = bank_.programs[n.program];
            r.choices.push_back({-1, timbre_index(fade_timbre)});
            r.key = fold_key(n.key);
        }
        if (!fade_timbre.empty()) {
            const Fade fade = timbre_fade(bank_.timbres.at(fade_timbre).timbre, false);
            r.decay_db_per_s = fade.decay_db_per_s;
            r.sustain_db = fade.sustain_db;
            r.sustain_fade_db_per_s = fade.sustain_fade_db_per_s;
        }
        result.push_back(std::move(r));
    }
    return result;
}

// Rhythm mode gives real drums at the cost of three melodic voices; it is
// taken, when the choice is ours, if the song has percussion and no more
// than one note in a hundred is lost for it.
void Importer::choose_mode() {
    bool percussion = false;
    for (const PerformedNote &n : performance_.notes)
        percussion = percussion || n.percussion;
    bool rhythm = options_.rhythm == ImportOptions::Rhythm::on ||
                  (options_.rhythm == ImportOptions::Rhythm::automatic && percussion);
    requests_ = requests(rhythm);
    placements_ = allocate_voices(requests_, rhythm, counts_);
    if (options_.rhythm == ImportOptions::Rhythm::automatic && rhythm) {
        AllocationCounts melodic_counts;
        std::vector<VoiceRequest> melodic_requests = requests(false);
        std::vector<VoicePlacement> melodic =
            allocate_voices(melodic_requests, false, melodic_counts);
        const int lost = counts_.dropped + counts_.shortened;
        const int lost_melodic = melodic_counts.dropped + melodic_counts.shortened;
        if (lost > lost_melodic + static_cast<int>(performance_.notes.size()) / 100) {
            rhythm = false;
            requests_ = std::move(melodic_requests);
            placements_ = std::move(melodic);
            counts_ = melodic_counts;
        }
    }
    rhythm_mode_ = rhythm;
    allocator_counts_ = counts_;

    // One bend range for the song: the widest that a bending channel uses
    // (the player's range is one for all voices), each bend scaled to it.
    int widest = 0;
    for (const ChannelChange &c : performance_.changes)
        if (c.kind == ChannelChange::bend && c.value != bend_centre)
            widest =
                std::max(widest, settings_.at(c.channel, ChannelChange::bend_range, c.seconds));
    bend_range_ = widest == 0 ? 0 : std::clamp((widest + 99) / 100, 1, 12);
}

int Importer::volume_of(const Played &p, double t) const {
    const PerformedNote &n = performance_.notes[p.note];
    double db = loudness_db(n.velocity, settings_.at(p.channel, ChannelChange::volume, t),
                            settings_.at(p.channel, ChannelChange::expression, t));
    db = std::min(0.0, db + p.level_db + options_.gain_db);
    return player_volume(bank_.timbres.at(timbre_names_[static_cast<size_t>(p.timbre)]).timbre,
                         one_operator_drum(p), db);
}

// The bend in the player's steps of the song's range: -256 to 255, each
// range/256 of a semitone.
int Importer::bend_of(const Played &p, double t) const {
    if (!p.follows_channel || bend_range_ == 0) return 0;
    const int bend = settings_.at(p.channel, ChannelChange::bend, t);
    const int range = settings_.at(p.channel, ChannelChange::bend_range, t);
    const double semitones = (bend - bend_centre) / 8192.0 * range / 100.0;
    return std::clamp(static_cast<int>(std::lround(semitones * 256 / bend_range_)), -256, 255);
}

// Whether each note placed is, when it starts, the highest or the lowest of
// the melodic notes that sound on the voices.
std::vector<bool> Importer::outer_notes() const {
    std::vector<bool> outer(requests_.size(), false);
    std::vector<size_t> sounding;
    for (size_t i = 0; i < requests_.size(); ++i) {
        const VoiceRequest &r = requests_[i];
        if (!r.melodic || placements_[i].voice < 0 || placements_[i].merged) continue;
        std::erase_if(sounding, [&](size_t n) { return placements_[n].off <= r.on; });
        bool highest = true, lowest = true;
        for (size_t n : sounding) {
            highest = highest && requests_[n].key <= r.key;
            lowest = lowest && requests_[n].key >= r.key;
        }
        outer[i] = highest || lowest;
        sounding.push_back(i);
    }
    return outer;
}

std::vector<Played> Importer::played_notes(const Thinning &thinning) {
    std::vector<Played> played;
    // The quietest of the notes played left out first, when the song must be
    // thinned; of the equally quiet ones at the cut, those left out are
    // spread evenly over the song, so that no stretch of it falls silent.
    // The highest and the lowest melodic notes at their start are left out
    // only when no other can be.
    std::vector<bool> left_out(requests_.size(), false);
    if (thinning.quiet_share > 0) {
        const std::vector<bool> outer = outer_notes();
        std::vector<size_t> order;
        for (size_t i = 0; i < requests_.size(); ++i)
            if (placements_[i].voice >= 0 && performance_.notes[i].on < thinning.end_seconds)
                order.push_back(i);
        auto worth = [&](size_t note) {
            return std::pair(outer[note], requests_[note].loudness_db);
        };
        auto loudness = [&](size_t at) { return worth(order[at]); };
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return worth(a) < worth(b); });
        const size_t count =
            static_cast<size_t>(thinning.quiet_share * static_cast<double>(order.size()));
        if (count > 0) {
            size_t ties = count - 1, ties_end = count;
            while (ties > 0 && loudness(ties - 1) == loudness(count - 1))
                --ties;
            while (ties_end < order.size() && loudness(ties_end) == loudness(count - 1))
                ++ties_end;
            for (size_t i = 0; i < ties; ++i)
                left_out[order[i]] = true;
            // The ties keep the order of their starts.
            const size_t group = ties_end - ties, wanted = count - ties;
            for (size_t k = 0; k < wanted; ++k)
                left_out[order[ties + (2 * k + 1) * group / (2 * wanted)]] = true;
        }
    }
    for (size_t i = 0; i < requests_.size(); ++i) {
        const VoicePlacement &placement = placements_[i];
        if (placement.voice < 0 || placement.merged || left_out[i] ||
            performance_.notes[i].on >= thinning.end_seconds)
            continue;
        const PerformedNote &n = performance_.notes[i];
        const VoiceRequest::Choice &choice =
            requests_[i].choices[static_cast<size_t>(placement.choice)];
        Played p;
        p.note = i;
        p.voice = placement.voice;
        p.channel = n.channel;
        p.on = n.on;
        p.off =
            std::max(std::min(placement.off, thinning.end_seconds), n.on + shortest_note_seconds);
        p.on_tick = to_tick(p.on);
        p.off_tick = std::max(to_tick(p.off), p.on_tick + 1);
        if (choice.drum >= 0) {
            p.drum_voice = true;
            p.timbre = timbre_index(
                bank_.rhythm_timbres[static_cast<size_t>(choice.drum - bass_drum_voice)]);
            p.key = choice.drum == tom_voice ? tom_tuning_key : n.key;
        } else {
            p.timbre = choice.timbre;
            p.key = requests_[i].key;
        }
        if (n.percussion) {
            const PercussionKey &key = bank_.percussion[n.key];
            p.follows_channel = false;
            p.level_db = key.level_db;
            if (choice.drum == bass_drum_voice) {
                for (const DrumSound &s : key.rhythm)
                    if (s.drum == bass_drum_voice && s.note >= 0) p.key = s.note;
            } else if (choice.drum < 0) {
                for (const DrumSound &s : key.rhythm)
                    if (s.drum < 0 && timbre_index(s.timbre) == choice.timbre) p.key = s.note;
            }
        }
        played.push_back(p);
    }
    return played;
}

// What each note asks of its voice: its ticks, its timbre, its volume and
// bend at the start and their changes while it sounds.
NotePlan Importer::plan(const Played &p, const Thinning &thinning) const {
    NotePlan plan;
    plan.note = static_cast<int>(p.note);
    plan.voice = p.voice;
    plan.timbre = p.timbre;
    plan.key = p.key;
    plan.volume = std::max(1, volume_of(p, p.on));
    plan.bend = bend_of(p, p.on);
    plan.bends = !p.drum_voice;
    plan.on_tick = p.on_tick;
    plan.off_tick = p.off_tick;
    if (!p.follows_channel || !thinning.changes) return plan;
    int volume = plan.volume, bend = plan.bend;
    auto [change, end] = settings_.between(p.channel, p.on, p.off);
    double last_time = -1;
    for (; change != end; ++change) {
        const uint32_t tick = to_tick(change->seconds);
        if (tick >= p.off_tick) break;
        if (thinning.change_gap > 0 && change->seconds - last_time < thinning.change_gap &&
            change + 1 != end)
            continue;
        if (change->kind == ChannelChange::volume || change->kind == ChannelChange::expression) {
            const int now = volume_of(p, change->seconds);
            if (now == volume) continue;
            plan.changes.push_back({tick, false, now});
            volume = now;
        } else if (!p.drum_voice) {
            int now = bend_of(p, change->seconds);
            if (thinning.bend_step > 1) now = now / thinning.bend_step * thinning.bend_step;
            if (now == bend) continue;
            plan.changes.push_back({tick, true, now});
            bend = now;
        } else {
            continue;
        }
        last_time = change->seconds;
    }
    return plan;
}

// The song's events with one thinning step, in the order the player plays
// them; the report gets its figures.
ImportedEvents Importer::compose(const Thinning &thinning, ImportReport &report) {
    if (thinning.timbre_hold_seconds != timbre_hold_seconds_) {
        timbre_hold_seconds_ = thinning.timbre_hold_seconds;
        placements_ = allocate_voices(requests_, rhythm_mode_, counts_, {timbre_hold_seconds_});
    }
    // What the allocator loses by itself is told apart from what keeping
    // timbres to fit costs on top of it.
    report.placed = counts_.placed;
    const int dropped = std::min(counts_.dropped, allocator_counts_.dropped);
    report.dropped = dropped - unmapped_;
    report.dropped_to_fit = counts_.dropped - dropped;
    report.shortened = std::min(counts_.shortened, allocator_counts_.shortened);
    report.shortened_to_fit = counts_.shortened - report.shortened;
    std::vector<Played> played = played_notes(thinning);
    std::vector<NotePlan> plans;
    plans.reserve(played.size());
    for (const Played &p : played)
        plans.push_back(plan(p, thinning));
    ScheduleOptions options;
    options.rhythm_mode = rhythm_mode_;
    options.zero_velocity_offs = thinning.zero_velocity_offs;
    options.tick_clocks = tick_clocks();
    Schedule schedule = schedule_voices(std::move(plans), options);
    report.moved_notes = schedule.moved_notes;
    report.ended_early = schedule.ended_early;
    report.most_ended_early_seconds = schedule.most_early_ticks * tick_seconds();

    ImportedEvents events;
    // The song's end: its source's, or the release of its last note.
    double end_seconds = std::min(performance_.end_seconds, thinning.end_seconds);
    for (const Played &p : played)
        end_seconds = std::max(end_seconds, p.off + release_tail_seconds);
    events.end_tick = to_tick(end_seconds);
    for (int voice = 0; voice < voice_limit; ++voice) {
        std::vector<VoiceEvent> &list = schedule.voices[voice];
        std::stable_sort(list.begin(), list.end(), [](const VoiceEvent &a, const VoiceEvent &b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            if (a.kind != b.kind) return a.kind < b.kind;
            return a.sequence < b.sequence;
        });
        if (!list.empty()) events.end_tick = std::max(events.end_tick, list.back().tick);
        events.voices[voice] = std::move(list);
    }
    // The voices' first timbres, at the start, are on the presets track too,
    // so that its events are written in order of their ticks.
    std::stable_sort(schedule.presets.begin(), schedule.presets.end(),
                     [](const VoiceEvent &a, const VoiceEvent &b) {
                         return a.tick != b.tick ? a.tick < b.tick : a.sequence < b.sequence;
                     });
    if (!schedule.presets.empty())
        events.end_tick = std::max(events.end_tick, schedule.presets.back().tick);
    events.presets = std::move(schedule.presets);
    report.end_tick = events.end_tick;
    report_notes(played, events, report);
    return events;
}

SongHeading Importer::heading(const Thinning &thinning) const {
    SongHeading h;
    h.division = song_division;
    h.tempo = song_tempo;
    h.title = options_.title;
    for (const MidiEvent &e : file_.tracks[0].events)
        if (e.status == 0xFF && e.type == 0x03 && !e.bytes.empty()) {
            h.title = std::string(e.bytes.begin(), e.bytes.end());
            break;
        }
    // With the names thinned, a title of more than a line keeps its first.
    if (!thinning.names && h.title.size() > longest_thinned_title)
        h.title.resize(longest_thinned_title);
    h.rhythm_mode = rhythm_mode_;
    h.bend_range = bend_range_;
    h.names = thinning.names;
    h.zero_velocity_offs = thinning.zero_velocity_offs;
    h.timbre_names = timbre_names_;
    for (const std::string &name : timbre_names_)
        h.timbres.push_back(bank_.timbres.at(name).timbre);
    return h;
}

// The song in one image with one thinning step.
std::vector<uint8_t> Importer::write(const Thinning &thinning, ImportReport &report) {
    const ImportedEvents events = compose(thinning, report);
    std::vector<uint8_t> song = write_image(events, heading(thinning), 0, 0, true);
    report.tracks = song[10] << 8 | song[11]; // the header's track count
    return song;
}

// The report's instruments and what became of each note.
void Importer::report_notes(const std::vector<Played> &played, const ImportedEvents &events,
                            ImportReport &report) const {
    std::vector<bool> timbre_used(timbre_names_.size(), false);
    for (const auto &list : events.voices)
        for (const VoiceEvent &e : list)
            if (e.kind == VoiceEventKind::timbre) timbre_used[static_cast<size_t>(e.value)] = true;
    for (const VoiceEvent &e : events.presets)
        if (e.kind == VoiceEventKind::timbre) timbre_used[static_cast<size_t>(e.value)] = true;
    report.instruments.clear();
    for (size_t t = 0; t < timbre_names_.size(); ++t)
        if (timbre_used[t]) report.instruments.push_back(timbre_names_[t]);
    report.notes.clear();
    std::vector<const Played *> by_note(performance_.notes.size(), nullptr);
    for (const Played &p : played)
        by_note[p.note] = &p;
    std::vector<uint32_t> on_ticks(performance_.notes.size(), 0);
    for (const auto &list : events.voices)
        for (const VoiceEvent &e : list)
            if (e.kind == VoiceEventKind::note_on) on_ticks[static_cast<size_t>(e.note)] = e.tick;
    int left_out = 0, merged = 0;
    for (size_t i = 0; i < performance_.notes.size(); ++i) {
        const PerformedNote &n = performance_.notes[i];
        ImportedNote note;
        note.seconds = n.on;
        note.length = n.off - n.on;
        note.channel = n.channel;
        note.key = n.key;
        note.shortened = placements_[i].shortened;
        note.percussion = n.percussion;
        // A note merged into a stroke left out to fit is left out with it.
        note.merged = placements_[i].merged &&
                      by_note[static_cast<size_t>(placements_[i].merged_into)] != nullptr;
        if (note.merged) {
            ++merged;
            note.voice = placements_[i].voice;
            note.tick = to_tick(n.on);
        } else if (by_note[i]) {
            const Played &p = *by_note[i];
            note.voice = p.voice;
            note.tick = on_ticks[i];
            if (!p.drum_voice)
                note.pitch = p.key + (bend_range_ ? bend_of(p, p.on) * bend_range_ / 256.0 : 0);
        } else if (placements_[i].voice >= 0) {
            ++left_out;
        }
        report.notes.push_back(note);
    }
    report.left_out_to_fit = left_out;
    report.merged = merged;
}

ImportResult Importer::run() {
    choose_mode();
    ImportResult result;
    ImportReport &report = result.report;
    report.warnings = file_.warnings;
    report.notes_in = static_cast<int>(performance_.notes.size());
    report.unmapped = unmapped_;
    report.rhythm_mode = rhythm_mode_;
    report.bend_range = bend_range_;
    report.source_seconds = timeline_.end_seconds;
    report.tick_seconds = tick_seconds();
    report.lead_in_seconds = lead_in_seconds;

    if (options_.whole) {
        const Thinning &none = thinning_steps[0];
        const ImportedEvents events = compose(none, report);
        result.images = cut_images(events, heading(none), options_.largest_image,
                                   player_costs(rhythm_mode_), tick_clocks());
        if (result.images.size() == 1) result.song = result.images[0];
        report.images = result.images.size();
        report.bytes = 0;
        for (const std::vector<uint8_t> &image : result.images)
            report.bytes += image.size();
        report.tracks = result.images[0][10] << 8 | result.images[0][11];
        report.result_seconds = report.end_tick * tick_seconds();
        return result;
    }
    for (const Thinning &step : thinning_steps) {
        std::vector<uint8_t> song = write(step, report);
        if (step.told && *step.told) report.thinned.push_back(step.told);
        if (song.size() <= largest_song) {
            result.song = std::move(song);
            break;
        }
    }
    if (result.song.empty()) {
        // Still too large: the song ends early, where it still fits. The
        // bytes grow with the time played, so the latest end that fits is
        // found by halving the span between one that fits (the start) and
        // one that does not, to a hundredth of a second.
        Thinning last = thinning_steps[std::size(thinning_steps) - 1];
        double fits = 0;
        // Past its last note's start an end leaves the notes as they are.
        double too_late = std::min(performance_.end_seconds, performance_.notes.back().on + 1);
        last.end_seconds = too_late;
        if (write(last, report).size() <= largest_song) fits = too_late;
        for (int halvings = 0; halvings < 64 && too_late - fits > 0.01; ++halvings) {
            last.end_seconds = (fits + too_late) / 2;
            if (write(last, report).size() <= largest_song)
                fits = last.end_seconds;
            else
                too_late = last.end_seconds;
        }
        last.end_seconds = fits;
        if (fits > 0 && !options_.end_early)
            throw SongTooLarge(
                "too large for the player's 65535 bytes even thinned; it fits if it ends at " +
                    seconds_text(fits) + " of " + seconds_text(timeline_.end_seconds) +
                    ", which --end-early writes (songtool play, render and vgm play it whole)",
                file_.warnings);
        if (fits > 0) result.song = write(last, report);
        if (result.song.empty() || result.song.size() > largest_song)
            throw SongTooLarge("the song does not fit the player's 65535 bytes", file_.warnings);
        report.ends_early_seconds = fits;
    }
    report.bytes = result.song.size();
    report.result_seconds = report.end_tick * tick_seconds();
    return result;
}

} // namespace

ImportResult import_midi(const std::vector<uint8_t> &midi, const ImportOptions &options) {
    return Importer(midi, options).run();
}

} // namespace songtool
