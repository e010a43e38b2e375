// SPDX-License-Identifier: MIT
#include "tools/score/score.h"

#include <algorithm>

#include "tools/score/score_division.h"
#include "tools/score/score_reader.h"
#include "tools/score/score_settle.h"
#include "tools/song_files/song_writer.h"

namespace songtool {

namespace {

// The conductor, the song's first track: the piece's name (its title and
// composer), the tempo, rhythm mode and bend range at the start, and every
// change of them at its tick.
void write_conductor(const Score &score, TrackWriter &conductor) {
    std::string piece = score.title;
    if (!score.composer.empty()) piece += (piece.empty() ? "" : " ") + ("(" + score.composer + ")");
    conductor.track_name(0, piece);
    conductor.tempo(0, static_cast<uint32_t>(score.start_tempo));
    if (score.start_rhythm) conductor.rhythm_mode(0, true);
    if (score.start_range) conductor.bend_range(0, *score.start_range);
    uint32_t last = 0;
    for (const ScoreEvent &change : score.globals) {
        last = change.tick;
        if (change.kind == EventKind::tempo)
            conductor.tempo(change.tick, static_cast<uint32_t>(change.value));
        if (change.kind == EventKind::rhythm) conductor.rhythm_mode(change.tick, change.value != 0);
        if (change.kind == EventKind::bend_range) conductor.bend_range(change.tick, change.value);
    }
    conductor.end(last);
}

// A track of the score: its name, then its events by tick, and at one tick
// in their order (note-offs, timbres sent again, the rest as written).
void write_track(const ScoreTrack &track, TrackWriter &out) {
    std::vector<ScoreEvent> events = track.events;
    std::stable_sort(events.begin(), events.end(), [](const ScoreEvent &a, const ScoreEvent &b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.order != b.order) return a.order < b.order;
        return a.sequence < b.sequence;
    });
    out.track_name(0, track.name);
    uint32_t end = track.end;
    for (const ScoreEvent &e : events) {
        end = std::max(end, e.tick);
        switch (e.kind) {
        case EventKind::note_on:
            out.note_on(e.tick, e.voice, e.key, e.velocity);
            break;
        case EventKind::note_off:
            out.note_off(e.tick, e.voice, e.key);
            break;
        case EventKind::bend:
            out.pitch_bend(e.tick, e.voice, e.value);
            break;
        case EventKind::timbre:
            out.instrument_name(e.tick, e.name);
            out.timbre(e.tick, e.voice, e.timbre);
            break;
        default:
            break;
        }
    }
    out.end(end);
}

} // namespace

std::vector<uint8_t> compile_score(const std::string &path, const std::string &text,
                                   const std::vector<std::string> &extra_banks,
                                   std::vector<std::string> *banks_read) {
    Score score = read_score(path, text, extra_banks);
    if (banks_read) *banks_read = score.banks;
    fit_division(score);
    settle_score(score);
    SongWriter song(score.division);
    write_conductor(score, song.add_track());
    for (const ScoreTrack &track : score.tracks)
        write_track(track, song.add_track());
    std::vector<uint8_t> bytes = song.bytes();
    std::string problem = player_limits_problem(bytes);
    if (!problem.empty()) throw SourceError(path, 0, 0, problem);
    return bytes;
}

std::vector<uint8_t> compile_score_file(const std::string &path,
                                        const std::vector<std::string> &extra_banks,
                                        std::vector<std::string> *banks_read) {
    std::vector<uint8_t> bytes = read_file(path);
    return compile_score(path, std::string(bytes.begin(), bytes.end()), extra_banks, banks_read);
}

} // namespace songtool
