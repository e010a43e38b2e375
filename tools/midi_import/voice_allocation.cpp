// SPDX-License-Identifier: MIT
#include "tools/midi_import/voice_allocation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace songtool {

namespace {

constexpr int no_note = -1;
constexpr int first_drum = 6;
constexpr int last_drum = 10;

constexpr double same_time = same_stroke_seconds;

// What keeps a note when one has to go, in dB on top of its loudness: an
// older note has been heard, a note held by the pedal only is already let go
// by the player, a percussion sound on a melodic voice is short and loses to
// music, and a new note has its attack still to come.
constexpr double age_db_per_s = 1.0;
constexpr double pedal_held_db = -10;
constexpr double percussion_db = -20;
constexpr double new_note_db = 3;
// A voice that has to load the new note's timbre costs the song a timbre
// event and the player the register writes of a timbre, which need quiet
// ticks before the note: it is taken from its note only when that note is
// this much quieter than one whose voice holds it.
constexpr double timbre_load_db = 6;
// The same when timbres are kept on their voices.
constexpr double kept_timbre_load_db = 30;

struct Voice {
    int note = no_note;
    int last = no_note; // the last note placed on it
    double free_since = -std::numeric_limits<double>::infinity();
    int timbre = -1;
    int key = -1;
};

class Allocator {
  public:
    Allocator(const std::vector<VoiceRequest> &requests, bool rhythm_mode, AllocationCounts &counts,
              TimbreKeeping keeping)
        : requests_(requests), rhythm_(rhythm_mode), counts_(counts), keeping_(keeping),
          placements_(requests.size()), melodic_voices_(rhythm_mode ? 6 : 9) {}

    std::vector<VoicePlacement> run() {
        for (size_t i = 0; i < requests_.size(); ++i)
            place(static_cast<int>(i));
        return std::move(placements_);
    }

  private:
    void release_until(double t);
    void place(int i);
    bool join_unison(int i);
    bool take_drum(int i, int choice);
    bool take_free_voice(int i, int choice);
    bool steal(int i, int choice);
    bool replace_same_timbre(int i, int choice);
    void shorten(int note, double t);
    void assign(int i, int choice, int voice);
    void drop_before_start(int note, double t);
    double keep_score(int note, double t) const;

    const std::vector<VoiceRequest> &requests_;
    bool rhythm_;
    AllocationCounts &counts_;
    TimbreKeeping keeping_;
    std::vector<VoicePlacement> placements_;
    int melodic_voices_;
    Voice voices_[11];
    std::map<int, double> last_wanted_; // the last time a note asked for each timbre
};

void Allocator::release_until(double t) {
    for (Voice &v : voices_) {
        if (v.note == no_note) continue;
        const double off = placements_[static_cast<size_t>(v.note)].off;
        if (off <= t) {
            v.note = no_note;
            v.free_since = off;
        }
    }
}

void Allocator::assign(int i, int choice, int voice) {
    VoicePlacement &p = placements_[static_cast<size_t>(i)];
    const VoiceRequest &r = requests_[static_cast<size_t>(i)];
    p.voice = voice;
    p.choice = choice;
    p.off = r.off;
    Voice &v = voices_[voice];
    v.note = i;
    v.last = i;
    v.timbre = r.choices[static_cast<size_t>(choice)].timbre;
    v.key = r.key;
    ++counts_.placed;
}

bool Allocator::take_drum(int i, int choice) {
    const int voice = requests_[static_cast<size_t>(i)].choices[static_cast<size_t>(choice)].drum;
    if (!rhythm_ || voice < first_drum || voice > last_drum) return false;
    Voice &v = voices_[voice];
    if (v.note != no_note) {
        // A new stroke ends the last one, unless both come at once.
        const double t = requests_[static_cast<size_t>(i)].on;
        if (t - requests_[static_cast<size_t>(v.note)].on < same_time) return false;
        placements_[static_cast<size_t>(v.note)].off = t;
    }
    assign(i, choice, voice);
    return true;
}

// A melodic note struck at the same moment as the last note of a voice,
// with the same key and timbre (the same note twice, or in unison on two
// channels), sounds in that note's stroke, which lasts as long as the
// longer of the two.
bool Allocator::join_unison(int i) {
    const VoiceRequest &r = requests_[static_cast<size_t>(i)];
    for (size_t c = 0; c < r.choices.size(); ++c) {
        if (r.choices[c].drum >= 0) continue;
        for (int v = 0; v < melodic_voices_; ++v) {
            Voice &voice = voices_[v];
            if (voice.last == no_note || voice.timbre != r.choices[c].timbre) continue;
            const VoiceRequest &other = requests_[static_cast<size_t>(voice.last)];
            if (other.key != r.key || r.on - other.on >= same_time) continue;
            VoicePlacement &p = placements_[static_cast<size_t>(i)];
            p.voice = v;
            p.choice = static_cast<int>(c);
            p.off = r.on;
            p.merged = true;
            p.merged_into = voice.last;
            VoicePlacement &kept = placements_[static_cast<size_t>(voice.last)];
            kept.off = std::max(kept.off, r.off);
            voice.note = voice.last;
            ++counts_.placed;
            ++counts_.merged;
            return true;
        }
    }
    return false;
}

// A free voice: the one that played the same key with the same timbre (the
// key struck again), else one that holds the timbre, else one whose timbre is
// worth least (another voice holds it too, or it was last asked for longest
// ago), so that as few timbres as possible are loaded; among equals the one
// free the longest, whose release has faded most.
bool Allocator::take_free_voice(int i, int choice) {
    const VoiceRequest &r = requests_[static_cast<size_t>(i)];
    const int timbre = r.choices[static_cast<size_t>(choice)].timbre;
    auto held_elsewhere = [&](int v) {
        for (int other = 0; other < melodic_voices_; ++other)
            if (other != v && voices_[other].timbre == voices_[v].timbre) return true;
        return false;
    };
    auto wanted = [&](int v) {
        auto found = last_wanted_.find(voices_[v].timbre);
        return found == last_wanted_.end() ? -std::numeric_limits<double>::infinity()
                                           : found->second;
    };
    int best = -1;
    int best_rank = 0;
    for (int v = 0; v < melodic_voices_; ++v) {
        const Voice &voice = voices_[v];
        if (voice.note != no_note) continue;
        const int rank = voice.timbre != timbre ? (held_elsewhere(v) ? 1 : 0)
                         : voice.key == r.key   ? 3
                                                : 2;
        bool better = best < 0 || rank > best_rank;
        if (!better && rank == best_rank) {
            if (rank == 0 && wanted(v) != wanted(best))
                better = wanted(v) < wanted(best);
            else
                better = voice.free_since < voices_[best].free_since;
        }
        if (better) {
            best = v;
            best_rank = rank;
        }
    }
    // Kept timbres: no voice is loaded with another timbre while a note of
    // this one can make way, unless the voice's timbre is long out of use.
    if (best >= 0 && best_rank < 2 && keeping_.hold_seconds > 0 &&
        (best_rank == 1 || wanted(best) > r.on - keeping_.hold_seconds) &&
        replace_same_timbre(i, choice)) {
        last_wanted_[timbre] = r.on;
        return true;
    }
    last_wanted_[timbre] = r.on;
    if (best < 0) return false;
    assign(i, choice, best);
    return true;
}

// The sounding note of the new note's timbre that matters least gives it its
// voice, unless it was struck at the same moment (a chord, all of whose
// notes are to be heard).
bool Allocator::replace_same_timbre(int i, int choice) {
    const VoiceRequest &r = requests_[static_cast<size_t>(i)];
    const int timbre = r.choices[static_cast<size_t>(choice)].timbre;
    int best = -1;
    double best_score = 0;
    for (int v = 0; v < melodic_voices_; ++v) {
        const Voice &voice = voices_[v];
        if (voice.note == no_note || voice.timbre != timbre ||
            r.on - requests_[static_cast<size_t>(voice.note)].on < same_time)
            continue;
        const double score = keep_score(voice.note, r.on);
        if (best < 0 || score < best_score) {
            best = v;
            best_score = score;
        }
    }
    if (best < 0) return false;
    shorten(voices_[best].note, r.on);
    assign(i, choice, best);
    return true;
}

void Allocator::shorten(int note, double t) {
    VoicePlacement &cut = placements_[static_cast<size_t>(note)];
    cut.off = t;
    cut.shortened = true;
    ++counts_.shortened;
}

// A note that would end as it begins is not heard at all, nor are the
// notes merged into its stroke.
void Allocator::drop_before_start(int note, double t) {
    auto drop = [&](int n, double off) {
        VoicePlacement &p = placements_[static_cast<size_t>(n)];
        if (p.merged) --counts_.merged;
        p = VoicePlacement{};
        p.off = off;
        --counts_.placed;
        ++counts_.dropped;
    };
    drop(note, t);
    // The notes merged into it start less than same_time after it.
    const double on = requests_[static_cast<size_t>(note)].on;
    for (size_t j = static_cast<size_t>(note) + 1;
         j < requests_.size() && requests_[j].on - on < same_time; ++j)
        if (placements_[j].merged_into == note) drop(static_cast<int>(j), requests_[j].on);
}

double Allocator::keep_score(int note, double t) const {
    const VoiceRequest &r = requests_[static_cast<size_t>(note)];
    const double age = t - r.on;
    double faded = r.decay_db_per_s * age;
    if (faded > r.sustain_db) {
        const double decay_time = r.decay_db_per_s > 0 ? r.sustain_db / r.decay_db_per_s : 0;
        faded = r.sustain_db + (age - decay_time) * r.sustain_fade_db_per_s;
    }
    double score = r.loudness_db - faded - age_db_per_s * age;
    if (r.key_off < t) score += pedal_held_db;
    if (!r.melodic) score += percussion_db;
    return score;
}

// All melodic voices sound: the note with the lowest score goes, the new
// one among them. The highest and the lowest melodic notes stay while
// another can go.
bool Allocator::steal(int i, int choice) {
    const VoiceRequest &r = requests_[static_cast<size_t>(i)];
    const double t = r.on;
    int candidates[10];
    int count = 0;
    for (int v = 0; v < melodic_voices_; ++v)
        candidates[count++] = voices_[v].note;
    candidates[count++] = i;

    int highest = -1, lowest = -1;
    for (int c = 0; c < count; ++c) {
        const VoiceRequest &n = requests_[static_cast<size_t>(candidates[c])];
        if (!n.melodic) continue;
        if (highest < 0 || n.key > requests_[static_cast<size_t>(candidates[highest])].key)
            highest = c;
        if (lowest < 0 || n.key < requests_[static_cast<size_t>(candidates[lowest])].key)
            lowest = c;
    }
    int victim = -1;
    double victim_score = 0;
    for (int pass = 0; pass < 2 && victim < 0; ++pass) {
        for (int c = 0; c < count; ++c) {
            if (pass == 0 && (c == highest || c == lowest)) continue;
            const int note = candidates[c];
            double score = note == i ? r.loudness_db + new_note_db : keep_score(note, t);
            if (note != i && voices_[c].timbre != r.choices[static_cast<size_t>(choice)].timbre)
                score += keeping_.hold_seconds > 0 ? kept_timbre_load_db : timbre_load_db;
            if (victim < 0 || score < victim_score) {
                victim = c;
                victim_score = score;
            }
        }
    }
    if (candidates[victim] == i) return false;
    const int note = candidates[victim];
    int voice = 0;
    while (voices_[voice].note != note)
        ++voice;
    if (t - requests_[static_cast<size_t>(note)].on < same_time)
        drop_before_start(note, t);
    else
        shorten(note, t);
    assign(i, choice, voice);
    return true;
}

void Allocator::place(int i) {
    const VoiceRequest &r = requests_[static_cast<size_t>(i)];
    release_until(r.on);
    if (join_unison(i)) return;
    const int choices = static_cast<int>(r.choices.size());
    for (int c = 0; c < choices; ++c) {
        const VoiceRequest::Choice &choice = r.choices[static_cast<size_t>(c)];
        if (choice.drum >= 0) {
            if (take_drum(i, c)) return;
        } else if (take_free_voice(i, c)) {
            return;
        }
    }
    // No free voice: a melodic choice may take one from a sounding note.
    if (r.steals)
        for (int c = 0; c < choices; ++c)
            if (r.choices[static_cast<size_t>(c)].drum < 0) {
                if (steal(i, c)) return;
                break;
            }
    // A drum already struck at this moment sounds for this note too.
    for (int c = 0; c < choices; ++c) {
        const int drum = r.choices[static_cast<size_t>(c)].drum;
        if (!rhythm_ || drum < first_drum || drum > last_drum || voices_[drum].note == no_note)
            continue;
        VoicePlacement &p = placements_[static_cast<size_t>(i)];
        p.voice = drum;
        p.choice = c;
        p.off = r.on;
        p.merged = true;
        p.merged_into = voices_[drum].note;
        ++counts_.placed;
        ++counts_.merged;
        return;
    }
    placements_[static_cast<size_t>(i)].off = r.on;
    ++counts_.dropped;
}

} // namespace

std::vector<VoicePlacement> allocate_voices(const std::vector<VoiceRequest> &requests,
                                            bool rhythm_mode, AllocationCounts &counts,
                                            TimbreKeeping keeping) {
    counts = {};
    return Allocator(requests, rhythm_mode, counts, keeping).run();
}

} // namespace songtool
