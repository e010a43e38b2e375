// SPDX-License-Identifier: MIT
// The score's reader: the lines of a score into its settings and its tracks'
// events at their ticks, each event with the word it came from. Banks,
// timbres and phrases are taken out before the rest is read; the settings of
// the head and those that stand in tracks are read from one table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/score/score_lexer.h"
#include "tools/score/timbre_bank.h"

namespace songtool {

enum class EventKind { note_on, note_off, bend, timbre, rhythm, bend_range, tempo };

// Events at one tick go out note-offs first, then the timbres sent again
// after a change of mode, then everything else as written.
enum EventOrder { order_off = 0, order_resend = 1, order_written = 2 };

struct ScoreEvent {
    uint32_t tick = 0;
    int order = order_written;
    uint64_t sequence = 0; // in the order written
    EventKind kind = EventKind::note_on;
    int voice = 0;
    int key = 0;
    int velocity = 0;
    double semitones = 0; // a bend, before the range turns it into a value
    int value = 0;        // bend value, mode, range, tempo in microseconds a quarter
    std::string name;     // the timbre's name
    Timbre timbre{};
    Token where;
};

struct ScoreTrack {
    std::string name;
    bool drums = false;
    std::vector<int> voices;
    std::vector<ScoreEvent> events;
    uint32_t end = 0; // where what the track writes ends, trailing rests included
    Token where;
};

struct Score {
    std::string file;
    std::string title;
    std::string composer;
    uint16_t division = 480;
    int start_tempo = 500000; // microseconds a quarter
    std::optional<int> start_range;
    bool start_rhythm = false;
    std::vector<ScoreTrack> tracks;
    // The changes of tempo, rhythm mode and bend range, which go to the
    // conductor, the song's first track.
    std::vector<ScoreEvent> globals;
    uint64_t next_sequence = 0;
    std::vector<std::string> banks; // the bank files read, in order
};

// Reads the score in `text`, read from `path` (used in messages, and as the
// folder that `bank` lines are relative to). `extra_banks` are read before
// the score's own. Throws SourceError.
Score read_score(const std::string &path, const std::string &text,
                 const std::vector<std::string> &extra_banks);

} // namespace songtool
