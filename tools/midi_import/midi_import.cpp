// SPDX-License-Identifier: MIT
#include "tools/midi_import/midi_import.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "clock/clock.h"
#include "platform/emulated_pc/machine.h"
#include "tools/midi_import/general_midi_bank.h"
#include "tools/midi_import/import_schedule.h"
#include "tools/midi_import/midi_performance.h"
#include "tools/midi_import/note_loudness.h"
#include "tools/midi_import/voice_allocation.h"
#include "tools/song_files/counted.h"
#include "tools/song_files/length_text.h"
#include "tools/song_files/song_writer.h"

namespace songtool {

namespace {

// The song's clock. One tempo for the whole song, and every event placed on
// the tick nearest its time: ticks of 597 timer clocks (0.5003 ms, from 120
// beats a minute at 1000 ticks a quarter note, which the player's whole
// millisecond arithmetic keeps exact) put each event within a quarter of a
// millisecond of its time, and since every time is counted from the start,
// nothing drifts however long the song.
constexpr uint16_t song_division = 1000;
constexpr int32_t song_tempo = 500000;

// The first tick carries the mode switch and a timbre for every voice, a few
// hundred register writes; the music starts once they are done.
constexpr double lead_in_seconds = 0.03;
// After the last note the song runs on for its release.
constexpr double release_tail_seconds = 0.5;
// A note is held at least this long, so that its attack is heard.
constexpr double shortest_note_seconds = 0.01;
// The bytes of the song's title that a song thinned of its names keeps.
constexpr size_t longest_thinned_title = 80;
// The longest wait the player takes between two events, less a margin.
constexpr uint32_t longest_rest_ticks = 60000;

constexpr int tom_tuning_key = 36; // the tom-tom's pitch after the mode switch

constexpr double timer_clock_hz = pc::timer_clock_hz;

// The timer clocks of one of the song's ticks, as the clock driver counts them.
uint32_t tick_clocks() {
    const uint16_t count = clock_tempo_count(song_division, song_tempo);
    return count == 0 ? 65536u : count;
}

double tick_seconds() { return tick_clocks() / timer_clock_hz; }

// The song's times end a little short of 2^32 ticks (24 days), where the
// player's 32-bit times would wrap.
constexpr double last_tick = 4.0e9;

uint32_t to_tick(double seconds) {
    return static_cast<uint32_t>(
        std::llround(std::min(last_tick, (seconds + lead_in_seconds) / tick_seconds())));
}

// A note moved into the range of the chip's pitches by octaves.
int fold_key(int key) {
    while (key > highest_key)
        key -= 12;
    while (key < lowest_key)
        key += 12;
    return key;
}

// The value of each channel setting at any time.
class ChannelSettings {
  public:
    explicit ChannelSettings(const Performance &performance) {
        for (const ChannelChange &c : performance.changes) {
            by_channel_[c.channel].push_back(c);
            by_kind_[c.channel][c.kind].push_back({c.seconds, c.value});
        }
    }
    int at(int channel, ChannelChange::Kind kind, double t) const {
        const std::vector<std::pair<double, int>> &list = by_kind_[channel][kind];
        auto after = std::upper_bound(
            list.begin(), list.end(), t,
            [](double time, const std::pair<double, int> &c) { return time < c.first; });
        if (after != list.begin()) return (after - 1)->second;
        return kind == ChannelChange::volume       ? default_volume
               : kind == ChannelChange::expression ? default_expression
               : kind == ChannelChange::bend       ? bend_centre
                                                   : default_bend_range_cents;
    }
    // The changes of a channel after `from` and before `to`.
    std::pair<const ChannelChange *, const ChannelChange *> between(int channel, double from,
                                                                    double to) const {
        const std::vector<ChannelChange> &list = by_channel_[channel];
        auto first =
            std::upper_bound(list.begin(), list.end(), from,
                             [](double t, const ChannelChange &c) { return t < c.seconds; });
        auto last = std::lower_bound(
            first, list.end(), to, [](const ChannelChange &c, double t) { return c.seconds < t; });
        return {list.data() + (first - list.begin()), list.data() + (last - list.begin())};
    }

  private:
    std::vector<ChannelChange> by_channel_[midi_channels];
    std::vector<std::pair<double, int>> by_kind_[midi_channels][4];
};

// A time to the millisecond; a file's times may come to years.
std::string seconds_text(double s) { return time_text(s, 3); }

// When timbre loads are thinned, a voice keeps a timbre that a note asked for
// this recently.
constexpr double keep_timbres_seconds = 2.0;

// How much of the song is left out when it does not fit, step by step.
struct Thinning {
    const char *told = nullptr; // what the report says of this step
    int bend_step = 1;          // bends rounded to this many of the player's steps
    double change_gap = 0;      // seconds between a voice's volume or bend changes
    bool changes = true;        // volume and bend changes while a note sounds
    bool names = true;          // instrument names beside the timbres
    bool zero_velocity_offs = false;
    double timbre_hold_seconds = 0; // timbres kept on their voices, see TimbreKeeping
    double quiet_share = 0;         // the share of notes left out, the quietest first
    double end_seconds = std::numeric_limits<double>::infinity(); // notes from here on left out
};

const Thinning thinning_steps[] = {
    {},
    {"note-offs written as note-ons of velocity 0 (each note then carries its volume)", 1, 0, true,
     true, true},
    {"instrument and track names", 1, 0, true, false, true},
    {"fine pitch bends (rounded to 1/128 of the range, 10 ms apart)", 2, 0.010, true, false, true},
    {"volume and bend changes closer than 40 ms", 4, 0.040, true, false, true},
    {"volume and bend changes while notes sound", 4, 0.040, false, false, true},
    {"timbre loads (timbres kept on their voices, a note of the same timbre making way)", 4, 0.040,
     false, false, true, keep_timbres_seconds},
    {"", 4, 0.040, false, false, true, keep_timbres_seconds, 0.05},
    {"", 4, 0.040, false, false, true, keep_timbres_seconds, 0.10},
};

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
    std::vector<Played> played_notes(const Thinning &thinning);
    NotePlan plan(const Played &p, const Thinning &thinning) const;
    std::vector<uint8_t> write(const Thinning &thinning, ImportReport &report);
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
    double timbre_hold_seconds_ = 0; // of the placements
    int unmapped_ = 0;
    int bend_range_ = 0;
};

Importer::Importer(const std::vector<uint8_t> &midi, const ImportOptions &options)
    : options_(options), file_(read_midi(midi)), timeline_(time_midi(file_)),
      performance_(perform(timeline_)), bank_(general_midi_bank(options.banks)),
      settings_(performance_) {
    if (performance_.notes.empty()) {
        MidiError error(file_.tracks.front().offset, "the file's tracks hold no note to play");
        error.warnings = file_.warnings; // what damage of the file explains it
        throw error;
    }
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
        r.off = n.off;
        r.key_off = n.key_off;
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
    db = std::min(0.0, db + p.level_db);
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

std::vector<Played> Importer::played_notes(const Thinning &thinning) {
    std::vector<Played> played;
    // The quietest of the notes played left out first, when the song must be
    // thinned; of the equally quiet ones at the cut, those left out are
    // spread evenly over the song, so that no stretch of it falls silent.
    std::vector<bool> left_out(requests_.size(), false);
    if (thinning.quiet_share > 0) {
        std::vector<size_t> order;
        for (size_t i = 0; i < requests_.size(); ++i)
            if (placements_[i].voice >= 0 && performance_.notes[i].on < thinning.end_seconds)
                order.push_back(i);
        auto loudness = [&](size_t at) { return requests_[order[at]].loudness_db; };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return requests_[a].loudness_db < requests_[b].loudness_db;
        });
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

// Writes the song with one thinning step; the report gets its figures.
std::vector<uint8_t> Importer::write(const Thinning &thinning, ImportReport &report) {
    if (thinning.timbre_hold_seconds != timbre_hold_seconds_) {
        timbre_hold_seconds_ = thinning.timbre_hold_seconds;
        placements_ = allocate_voices(requests_, rhythm_mode_, counts_, {timbre_hold_seconds_});
    }
    report.placed = counts_.placed;
    report.dropped = counts_.dropped - unmapped_;
    report.shortened = counts_.shortened;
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

    // The song's end: its source's, or the release of its last note.
    double end_seconds = std::min(performance_.end_seconds, thinning.end_seconds);
    for (const Played &p : played)
        end_seconds = std::max(end_seconds, p.off + release_tail_seconds);
    uint32_t end_tick = to_tick(end_seconds);
    for (const auto &events : schedule.voices)
        for (const VoiceEvent &e : events)
            end_tick = std::max(end_tick, e.tick);
    for (const VoiceEvent &e : schedule.presets)
        end_tick = std::max(end_tick, e.tick);

    // ------------------------------------------------------------ bytes --
    SongWriter writer(song_division);
    TrackWriter &conductor = writer.add_track();
    std::string title = options_.title;
    for (const MidiEvent &e : file_.tracks[0].events)
        if (e.status == 0xFF && e.type == 0x03 && !e.bytes.empty()) {
            title = std::string(e.bytes.begin(), e.bytes.end());
            break;
        }
    // With the names thinned, a title of more than a line keeps its first.
    if (!thinning.names && title.size() > longest_thinned_title)
        title.resize(longest_thinned_title);
    conductor.track_name(0, title);
    conductor.tempo(0, song_tempo);
    if (rhythm_mode_) conductor.rhythm_mode(0, true);
    if (bend_range_ > 0) conductor.bend_range(0, bend_range_);
    // The player takes no wait of more than 65535 ticks: a long rest is cut
    // by markers, which it passes over.
    std::vector<uint32_t> ticks{0, end_tick};
    for (const auto &events : schedule.voices)
        for (const VoiceEvent &e : events)
            ticks.push_back(e.tick);
    for (const VoiceEvent &e : schedule.presets)
        ticks.push_back(e.tick);
    std::sort(ticks.begin(), ticks.end());
    for (size_t i = 1; i < ticks.size(); ++i)
        for (uint32_t t = ticks[i - 1] + longest_rest_ticks; t < ticks[i]; t += longest_rest_ticks)
            conductor.meta(t, 0x06, {'r', 'e', 's', 't'});
    conductor.end(end_tick);

    const char *voice_names[voice_limit] = {"voice 0",
                                            "voice 1",
                                            "voice 2",
                                            "voice 3",
                                            "voice 4",
                                            "voice 5",
                                            rhythm_mode_ ? "bass drum" : "voice 6",
                                            rhythm_mode_ ? "snare drum" : "voice 7",
                                            rhythm_mode_ ? "tom-tom" : "voice 8",
                                            "cymbal",
                                            "hi-hat"};
    std::vector<bool> timbre_used(timbre_names_.size(), false);
    bool named[voice_limit] = {};
    auto write_event = [&](TrackWriter &w, const VoiceEvent &e) {
        switch (e.kind) {
        case VoiceEventKind::timbre: {
            // The voice's first instrument is named; the names of the later
            // ones would cost more than the song can spare.
            const std::string &name = timbre_names_[static_cast<size_t>(e.value)];
            if (thinning.names && !named[e.voice]) w.instrument_name(e.tick, name);
            named[e.voice] = true;
            timbre_used[static_cast<size_t>(e.value)] = true;
            w.timbre(e.tick, e.voice, bank_.timbres.at(name).timbre);
            break;
        }
        case VoiceEventKind::volume:
        case VoiceEventKind::change_volume:
            w.key_pressure(e.tick, e.voice, e.key, e.value);
            break;
        case VoiceEventKind::bend:
        case VoiceEventKind::change_bend:
            w.pitch_bend(e.tick, e.voice, bend_centre + e.value * 32);
            break;
        case VoiceEventKind::note_on:
            w.note_on(e.tick, e.voice, e.key, e.value);
            break;
        case VoiceEventKind::note_off:
            if (thinning.zero_velocity_offs)
                w.note_on(e.tick, e.voice, e.key, 0);
            else
                w.note_off(e.tick, e.voice, e.key);
            break;
        }
    };
    // The presets track comes after the voices' tracks, so that it is played
    // after them in each tick; the voices' first timbres, at the start, are
    // on it too, so that its events are written in order of their ticks.
    std::stable_sort(schedule.presets.begin(), schedule.presets.end(),
                     [](const VoiceEvent &a, const VoiceEvent &b) {
                         return a.tick != b.tick ? a.tick < b.tick : a.sequence < b.sequence;
                     });
    for (int voice = 0; voice < voice_limit; ++voice) {
        std::vector<VoiceEvent> &events = schedule.voices[voice];
        if (events.empty()) continue;
        std::stable_sort(events.begin(), events.end(),
                         [](const VoiceEvent &a, const VoiceEvent &b) {
                             if (a.tick != b.tick) return a.tick < b.tick;
                             if (a.kind != b.kind) return a.kind < b.kind;
                             return a.sequence < b.sequence;
                         });
        TrackWriter &w = writer.add_track();
        if (thinning.names) w.track_name(0, voice_names[voice]);
        for (const VoiceEvent &e : events)
            write_event(w, e);
        w.end(end_tick);
    }
    if (!schedule.presets.empty()) {
        TrackWriter &w = writer.add_track();
        if (thinning.names) w.track_name(0, "presets");
        for (const VoiceEvent &e : schedule.presets)
            write_event(w, e);
        w.end(end_tick);
    }
    std::vector<uint8_t> song = writer.bytes();

    // The report's figures for this step.
    report.tracks = static_cast<int>(writer.track_count());
    report.end_tick = end_tick;
    report.instruments.clear();
    for (size_t t = 0; t < timbre_names_.size(); ++t)
        if (timbre_used[t]) report.instruments.push_back(timbre_names_[t]);
    report.notes.clear();
    std::vector<const Played *> by_note(performance_.notes.size(), nullptr);
    for (const Played &p : played)
        by_note[p.note] = &p;
    std::vector<uint32_t> on_ticks(performance_.notes.size(), 0);
    for (const auto &events : schedule.voices)
        for (const VoiceEvent &e : events)
            if (e.kind == VoiceEventKind::note_on) on_ticks[static_cast<size_t>(e.note)] = e.tick;
    int left_out = 0, merged = 0;
    for (size_t i = 0; i < performance_.notes.size(); ++i) {
        const PerformedNote &n = performance_.notes[i];
        ImportedNote note;
        note.seconds = n.on;
        note.channel = n.channel;
        note.key = n.key;
        note.shortened = placements_[i].shortened;
        // A note merged into a stroke left out to fit is left out with it.
        note.merged = placements_[i].merged &&
                      by_note[static_cast<size_t>(placements_[i].merged_into)] != nullptr;
        if (note.merged) {
            ++merged;
            note.voice = placements_[i].voice;
            note.tick = to_tick(n.on);
        } else if (by_note[i]) {
            note.voice = by_note[i]->voice;
            note.tick = on_ticks[i];
        } else if (placements_[i].voice >= 0) {
            ++left_out;
        }
        report.notes.push_back(note);
    }
    report.left_out_to_fit = left_out;
    report.merged = merged;
    return song;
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
        // bytes grow about with the time played, so the end is guessed from
        // them and moved back until the song fits.
        Thinning last = thinning_steps[std::size(thinning_steps) - 1];
        double fits = 0;
        double end = performance_.end_seconds;
        size_t size = write(last, report).size();
        for (int i = 0; i < 40 && end > 0.5; ++i) {
            end = std::min(end * 0.99, end * double(largest_song) / double(size) * 0.98);
            last.end_seconds = end;
            size = write(last, report).size();
            if (size <= largest_song) {
                fits = end;
                break;
            }
        }
        last.end_seconds = fits;
        if (fits > 0 && !options_.end_early)
            throw std::runtime_error(
                "too large for the player's 65535 bytes even thinned; it fits if it ends at " +
                seconds_text(fits) + " of " + seconds_text(timeline_.end_seconds) +
                ", which --end-early writes");
        if (fits > 0) result.song = write(last, report);
        if (result.song.empty() || result.song.size() > largest_song)
            throw std::runtime_error("the song does not fit the player's 65535 bytes");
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

std::string import_summary(const ImportReport &r) {
    std::string text = counted(r.notes_in, "note") + ": " +
                       std::to_string(r.placed - r.left_out_to_fit) + " placed, " +
                       std::to_string(r.dropped) + " dropped, " + std::to_string(r.shortened) +
                       " shortened";
    if (r.merged)
        text += " (" + std::to_string(r.merged) + " merged into a stroke of the same sound)";
    if (r.unmapped) text += ", " + std::to_string(r.unmapped) + " without a percussion sound";
    if (r.left_out_to_fit) text += ", " + std::to_string(r.left_out_to_fit) + " left out to fit";
    if (r.ends_early_seconds > 0)
        text += ", ends at " + seconds_text(r.ends_early_seconds) + " to fit";
    text += "; " + std::string(r.rhythm_mode ? "rhythm mode" : "melodic mode") + ", " +
            counted(r.instruments.size(), "instrument") + ", " + seconds_text(r.source_seconds) +
            " played in " + seconds_text(r.result_seconds) + ", " + counted(r.bytes, "byte");
    return text;
}

std::string describe_import(const ImportReport &r) {
    std::string text;
    for (const std::string &w : r.warnings)
        text += "warning: " + w + "\n";
    text += "notes in:       " + std::to_string(r.notes_in) + "\n";
    text += "placed:         " + std::to_string(r.placed - r.left_out_to_fit) + "\n";
    text += "dropped:        " + std::to_string(r.dropped) + " (no voice free when they began)\n";
    text += "shortened:      " + std::to_string(r.shortened) + " (a later note took their voice)\n";
    if (r.ended_early) {
        char line[160];
        snprintf(line, sizeof line,
                 "ended early:    %d (by %.1f ms at most, so that the next note of their voice "
                 "finds its timbre loaded)\n",
                 r.ended_early, r.most_ended_early_seconds * 1000);
        text += line;
    }
    if (r.moved_notes)
        text += "moved:          " + std::to_string(r.moved_notes) +
                " (played later, after a tick the player is still busy with)\n";
    if (r.merged)
        text += "merged:         " + std::to_string(r.merged) +
                " (struck at once with a note of the same sound)\n";
    if (r.unmapped)
        text += "no sound:       " + std::to_string(r.unmapped) +
                " (percussion keys our bank does not play)\n";
    if (r.left_out_to_fit)
        text += "left out:       " + std::to_string(r.left_out_to_fit) +
                " of the quietest notes, to fit\n";
    for (const std::string &t : r.thinned)
        text += "thinned to fit: " + t + "\n";
    text += "mode:           " +
            std::string(r.rhythm_mode ? "rhythm (6 melodic voices and 5 drums)"
                                      : "melodic (9 voices)") +
            "\n";
    text += "bend range:     " +
            (r.bend_range ? counted(r.bend_range, "semitone") : std::string("no bends")) + "\n";
    int in[16] = {}, placed[16] = {}, shortened[16] = {};
    for (const ImportedNote &n : r.notes) {
        ++in[n.channel];
        if (n.voice >= 0) ++placed[n.channel];
        if (n.shortened) ++shortened[n.channel];
    }
    text += "by channel:     notes placed shortened\n";
    for (int ch = 0; ch < 16; ++ch)
        if (in[ch]) {
            char line[80];
            snprintf(line, sizeof line, "  %2d %17d %6d %9d\n", ch + 1, in[ch], placed[ch],
                     shortened[ch]);
            text += line;
        }
    text += "instruments:   ";
    for (const std::string &name : r.instruments)
        text += " " + name;
    text += "\n";
    text += "source:         " + seconds_text(r.source_seconds) + "\n";
    text += "result:         " + seconds_text(r.result_seconds) + " (" + counted(r.bytes, "byte") +
            ", " + counted(r.tracks, "track") + ")\n";
    return text;
}

} // namespace songtool
