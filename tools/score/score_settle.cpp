// SPDX-License-Identifier: MIT
#include "tools/score/score_settle.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace songtool {

namespace {

constexpr const char *drum_words[5] = {"bass drum", "snare drum", "tom-tom", "cymbal", "hi-hat"};

SourceError error(const Score &score, const Token &at, const std::string &message) {
    return SourceError(score.file, at.line, at.column, message);
}

// The changes of one global setting, by tick; its value at a tick is that of
// the last change at or before it.
class SettingChanges {
  public:
    SettingChanges(const std::vector<ScoreEvent> &globals, EventKind kind, int initial)
        : initial_(initial) {
        for (const ScoreEvent &g : globals)
            if (g.kind == kind) {
                ticks_.push_back(g.tick);
                values_.push_back(g.value);
            }
    }
    int at(uint32_t tick) const {
        const auto after = std::upper_bound(ticks_.begin(), ticks_.end(), tick);
        return after == ticks_.begin() ? initial_ : values_[size_t(after - ticks_.begin()) - 1];
    }

  private:
    int initial_;
    std::vector<uint32_t> ticks_;
    std::vector<int> values_;
};

} // namespace

void settle_score(Score &score) {
    std::stable_sort(score.globals.begin(), score.globals.end(),
                     [](const ScoreEvent &a, const ScoreEvent &b) { return a.tick < b.tick; });
    const SettingChanges modes(score.globals, EventKind::rhythm, score.start_rhythm);
    const SettingChanges ranges(score.globals, EventKind::bend_range,
                                score.start_range.value_or(1));
    auto rhythm_at = [&](uint32_t tick) { return modes.at(tick) != 0; };
    auto range_at = [&](uint32_t tick) { return ranges.at(tick); };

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
    // After each switch of mode, every voice of a track that the mode lets it
    // play gets the timbre it had last, unless one is set at the switch. A
    // timbre sent again is the one it repeats, so the timbres a switch finds
    // are the written ones, and those sent again at the same tick.
    for (ScoreTrack &t : score.tracks) {
        std::map<int, std::vector<size_t>> timbres; // of each voice, by tick
        for (size_t i = 0; i < t.events.size(); ++i)
            if (t.events[i].kind == EventKind::timbre) timbres[t.events[i].voice].push_back(i);
        for (auto &[voice, list] : timbres)
            std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) {
                return t.events[a].tick < t.events[b].tick;
            });
        std::map<int, uint32_t> sent_again_at; // each voice's last
        std::vector<ScoreEvent> resent;
        for (const ScoreEvent &change : score.globals) {
            if (change.kind != EventKind::rhythm) continue;
            bool on = change.value != 0;
            if (t.drums && !on) continue; // the drums wait for the next switch on
            for (int voice : t.voices) {
                if (!t.drums && on && voice >= bass_drum_voice) continue;
                const std::vector<size_t> &list = timbres[voice];
                auto at = std::lower_bound(
                    list.begin(), list.end(), change.tick,
                    [&](size_t index, uint32_t tick) { return t.events[index].tick < tick; });
                const bool set_here =
                    (at != list.end() && t.events[*at].tick == change.tick) ||
                    (sent_again_at.count(voice) && sent_again_at[voice] == change.tick);
                if (at == list.begin() || set_here) continue;
                ScoreEvent again = t.events[*(at - 1)];
                again.tick = change.tick;
                again.order = order_resend;
                again.sequence = score.next_sequence++;
                resent.push_back(again);
                sent_again_at[voice] = change.tick;
            }
        }
        t.events.insert(t.events.end(), resent.begin(), resent.end());
    }
}

} // namespace songtool
