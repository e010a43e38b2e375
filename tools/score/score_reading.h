// SPDX-License-Identifier: MIT
// The score reader's own class, shared by its two files: score_reader.cpp
// takes the definitions out, reads the head and the tracks' lines and their
// settings; score_sounds.cpp plays the words of a line that sound or mark
// (bar lines, phrases, dynamics, instruments and drums, bends, notes,
// strokes, rests and holds) into the track's events.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "tools/score/score_reader.h"

namespace songtool::score_reading {

// What a score may make of itself through its repeats and phrases, which
// nest: a song file holds at most 65535 bytes, and every event takes at
// least one of them; the words played (each pass of a repeat counted as
// one) are many times more than any song plays, and a few seconds' work;
// and the player's times are 32 bits.
inline constexpr size_t most_events = largest_song;
inline constexpr uint64_t most_words_played = 1u << 22;
inline constexpr uint64_t last_tick = std::numeric_limits<uint32_t>::max();

// The settings that take one value: where each may stand, and what its
// value is (for a setting written without one in a track).
enum class SettingKind { division, tempo, meter, bend_range, rhythm, gate, transpose };
enum Place { in_head = 1, in_track = 2 };

struct Setting {
    const char *word;
    SettingKind kind;
    int places;
    const char *value;
};

class Reader {
  public:
    Reader(std::string path, const std::string &text) {
        score_.file = std::move(path);
        lines_ = split_lines(text);
    }

    Score run(const std::vector<std::string> &extra_banks);

  private:
    SourceError error(const Token &at, const std::string &message) const {
        return SourceError(score_.file, at.line, at.column, message);
    }

    void collect_definitions();
    size_t matching_end(const std::vector<Line> &lines, size_t begin) const;
    void read_head(size_t &index);
    void read_text_setting(const Line &line, std::string &into) const;
    int setting_value(const Setting &setting, const Token &arg) const;
    void read_track(size_t &index);
    void play_lines(const std::vector<Line> &lines, size_t begin, size_t end, int depth);
    void play_line(const Line &line, int depth);
    void count_word(const Token &at);
    uint32_t later(uint64_t ticks, const Token &at) const;
    void count_event(const Token &at);

    void set_in_track(const Setting &setting, const Token &word, const Token &arg);
    bool play_mark(const Token &token, int depth);
    bool play_voice_word(const std::vector<Token> &t, size_t &i);
    void play_sound(const Token &token);

    uint32_t parse_length(const std::string &text, const Token &at) const;
    int parse_note(const std::string &text, const Token &at) const;
    int parse_velocity(const std::string &text, const Token &at) const;

    // A note or a drum stroke, "HEAD/LENGTH@VELOCITY": its head, and the
    // velocity and sounding length of its notes. The length becomes the
    // track's length for what follows.
    struct Stroke {
        std::string head;
        int velocity;
        uint32_t sounding;
    };
    Stroke begin_stroke(const Token &token);
    size_t add_note(const Token &token, int voice, int key, const Stroke &stroke);
    void play_notes(const Token &token);
    void play_drums(const Token &token);
    void play_rest_or_hold(const Token &token);
    void set_instrument(const Token &at, int voice, const std::string &name);
    void add_bend(const Token &at, uint32_t tick, double semitones);
    void add_global(EventKind kind, int value, const Token &at);

    ScoreEvent &add(EventKind kind, uint32_t tick, int order, const Token &at) {
        count_event(at);
        ScoreEvent event;
        event.kind = kind;
        event.tick = tick;
        event.order = order;
        event.sequence = score_.next_sequence++;
        event.where = at;
        track().events.push_back(event);
        return track().events.back();
    }
    ScoreTrack &track() { return score_.tracks.back(); }
    uint32_t ticks_per_whole() const { return 4u * score_.division; }

    Score score_;
    std::vector<Line> lines_;
    TimbreBank bank_;
    std::map<std::string, std::vector<Line>> phrases_;
    uint32_t meter_ticks_ = 0; // the head's meter
    uint64_t words_played_ = 0;
    size_t events_ = 0; // of all tracks and the conductor

    // The state of the track being read.
    struct State {
        uint32_t time = 0;
        uint32_t length = 0;
        int velocity = 100;
        int gate = 90;
        int transpose = 0;
        uint32_t bar_ticks = 0;
        uint32_t bar_start = 0;
        double bend = 0;
        bool bent = false;
        std::vector<size_t> sounding; // the note-offs of the last notes, for '_'
        int bass_drum_key = 36;
        int tom_key = 43;
    } state_;
};

} // namespace songtool::score_reading
