#include "score_settle.h"

#include <algorithm>
#include <cmath>

namespace songtool {

namespace {

constexpr const char *drum_words[5] = {"bass drum", "snare drum", "tom-tom", "cymbal", "hi-hat"};

SourceError error(const Score &score, const Token &at, const std::string &message) {
    return SourceError(score.file, at.line, at.column, message);
}

} // namespace

void settle_score(Score &score) {
    std::stable_sort(score.globals.begin(), score.globals.end(),
                     [](const ScoreEvent &a, const ScoreEvent &b) { return a.tick < b.tick; });
    auto last_global = [&](EventKind kind, uint32_t tick, int initial) {
        int value = initial;
        for (const ScoreEvent &g : score.globals)
            if (g.kind == kind && g.tick <= tick) value = g.value;
        return value;
    };
    auto rhythm_at = [&](uint32_t tick) {
        return last_global(EventKind::rhythm, tick, score.start_rhythm) != 0;
    };
    auto range_at = [&](uint32_t tick) {
        return last_global(EventKind::bend_range, tick, score.start_range.value_or(1));
    };

    for (ScoreTrack &t : score.tracks) {
        for (ScoreEvent &e : t.events) {
            bool rhythm = rhythm_at(e.tick);
            if (e.kind == EventKind::note_on || e.kind == EventKind::timbre ||
                e.kind == EventKind::bend) {
                if (t.drums && !rhythm)
                    throw error(score, e.where, "the drums play only while rhythm mode is on");
                if (!t.drums && rhythm && e.voice >= bass_drum_voice)
                    throw error(score, e.where,
                                "voice " + std::to_string(e.voice) + " is the " +
                                    drum_words[e.voice - bass_drum_voice] +
                                    " while rhythm mode is on");
            }
            if (e.kind == EventKind::bend) {
                int range = range_at(e.tick);
                if (std::fabs(e.semitones) > range + 1e-9)
                    throw error(score, e.where,
                                "a bend of " + e.where.text.substr(0, e.where.text.find('/')) +
                                    " semitones is beyond the bend range of " +
                                    std::to_string(range));
                long value = 0x2000 + std::lround(e.semitones / range * 8192.0);
                e.value = static_cast<int>(std::clamp<long>(value, 0, 0x3FFF));
            }
        }
    }
    for (const ScoreEvent &change : score.globals) {
        if (change.kind != EventKind::rhythm) continue;
        bool on = change.value != 0;
        for (ScoreTrack &t : score.tracks) {
            if (t.drums && !on) continue; // the drums wait for the next switch on
            std::vector<ScoreEvent> resent;
            for (int voice : t.voices) {
                if (!t.drums && on && voice >= bass_drum_voice) continue;
                const ScoreEvent *latest = nullptr;
                bool set_here = false;
                for (const ScoreEvent &e : t.events) {
                    if (e.kind != EventKind::timbre || e.voice != voice) continue;
                    if (e.tick < change.tick && (!latest || e.tick >= latest->tick)) latest = &e;
                    if (e.tick == change.tick) set_here = true;
                }
                if (!latest || set_here) continue;
                ScoreEvent again = *latest;
                again.tick = change.tick;
                again.order = order_resend;
                again.sequence = score.next_sequence++;
                resent.push_back(again);
            }
            t.events.insert(t.events.end(), resent.begin(), resent.end());
        }
    }
}

} // namespace songtool
