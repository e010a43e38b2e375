// SPDX-License-Identifier: MIT
#include "tools/score/score_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace songtool {

namespace {

constexpr const char *drum_names[5] = {"bd", "sd", "tt", "cy", "hh"};

// What a score may make of itself through its repeats and phrases, which
// nest: a song file holds at most 65535 bytes, and every event takes at
// least one of them; the words played (each pass of a repeat counted as
// one) are many times more than any song plays, and a few seconds' work;
// and the player's times are 32 bits.
constexpr size_t most_events = largest_song;
constexpr uint64_t most_words_played = 1u << 22;
constexpr uint64_t last_tick = std::numeric_limits<uint32_t>::max();

// A letter, accidentals and an octave: what a note looks like, whether or
// not its letter is one.
bool looks_like_note(const std::string &word) {
    size_t i = 0;
    if (word.empty() || word[0] < 'a' || word[0] > 'z') return false;
    ++i;
    while (i < word.size() && (word[i] == '#' || word[i] == 'b'))
        ++i;
    if (i < word.size() && word[i] == '-') ++i;
    return i < word.size() && word[i] >= '0' && word[i] <= '9';
}

int drum_voice(const std::string &name) {
    for (int i = 0; i < 5; ++i)
        if (name == drum_names[i]) return bass_drum_voice + i;
    return -1;
}

struct Dynamic {
    const char *word;
    int velocity;
};
// The player takes a velocity as the voice's volume, which scales the
// carrier's loudness linearly in 0.75 dB steps: 127 is full, 64 about 24 dB
// down. The marks therefore sit in the upper half.
constexpr Dynamic dynamics[] = {{"ppp", 72}, {"pp", 82}, {"p", 92},   {"mp", 100},
                                {"mf", 108}, {"f", 116}, {"ff", 122}, {"fff", 127}};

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

constexpr Setting settings[] = {
    {"division", SettingKind::division, in_head, "a number of ticks"},
    {"tempo", SettingKind::tempo, in_head | in_track, "quarter notes a minute"},
    {"meter", SettingKind::meter, in_head | in_track, "beats/unit"},
    {"bendrange", SettingKind::bend_range, in_head | in_track, "a number of semitones"},
    {"rhythm", SettingKind::rhythm, in_head | in_track, "'on' or 'off'"},
    {"gate", SettingKind::gate, in_track, "a percentage"},
    {"transpose", SettingKind::transpose, in_track, "a number of semitones"},
};

const Setting *find_setting(const std::string &word, Place place) {
    for (const Setting &setting : settings)
        if (word == setting.word && (setting.places & place)) return &setting;
    return nullptr;
}

// The words that start a line of their own.
bool starts_a_line(const std::string &word) {
    for (const char *own :
         {"track", "title", "composer", "division", "repeat", "end", "define", "timbre", "bank"})
        if (word == own) return true;
    return false;
}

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

Score Reader::run(const std::vector<std::string> &extra_banks) {
    for (const std::string &path : extra_banks) {
        std::vector<uint8_t> bytes = read_file(path);
        read_bank(path, std::string(bytes.begin(), bytes.end()), bank_);
    }
    collect_definitions();
    size_t index = 0;
    read_head(index);
    while (index < lines_.size())
        read_track(index);
    if (score_.tracks.empty()) throw SourceError(score_.file, 0, 0, "the score has no track");
    return std::move(score_);
}

// Banks, timbres and phrases can be defined anywhere; they are taken out of
// the score before it is read.
void Reader::collect_definitions() {
    std::vector<Line> rest;
    std::string folder;
    size_t slash = score_.file.rfind('/');
    if (slash != std::string::npos) folder = score_.file.substr(0, slash + 1);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line &line = lines_[i];
        const std::string &word = line.tokens[0].text;
        if (word == "bank") {
            if (line.tokens.size() != 2) throw error(line.tokens[0], "bank takes one file name");
            std::string path = line.tokens[1].text;
            if (path.empty() || path[0] != '/') path = folder + path;
            std::vector<uint8_t> bytes;
            try {
                bytes = read_file(path);
            } catch (const SourceError &e) {
                throw error(line.tokens[1],
                            "cannot read bank '" + line.tokens[1].text + "': " + e.message);
            }
            read_bank(path, std::string(bytes.begin(), bytes.end()), bank_);
        } else if (word == "timbre") {
            std::string name;
            NamedTimbre named = parse_timbre_line(score_.file, line, name);
            bank_[name] = named;
        } else if (word == "define") {
            if (line.tokens.size() != 2) throw error(line.tokens[0], "define takes one name");
            const std::string &name = line.tokens[1].text;
            if (phrases_.count(name))
                throw error(line.tokens[1], "phrase '" + name + "' is defined twice");
            size_t end = matching_end(lines_, i);
            phrases_[name] = std::vector<Line>(lines_.begin() + static_cast<long>(i) + 1,
                                               lines_.begin() + static_cast<long>(end));
            i = end;
        } else {
            rest.push_back(line);
        }
    }
    lines_ = std::move(rest);
}

// The line after `begin` (a repeat or define) at which its block ends.
size_t Reader::matching_end(const std::vector<Line> &lines, size_t begin) const {
    int depth = 0;
    for (size_t i = begin + 1; i < lines.size(); ++i) {
        const std::string &word = lines[i].tokens[0].text;
        if (word == "repeat" || word == "define") ++depth;
        if (word == "end") {
            if (depth == 0) {
                if (lines[i].tokens.size() != 1)
                    throw error(lines[i].tokens[1], "'end' stands alone on its line");
                return i;
            }
            --depth;
        }
        if (word == "track") break;
    }
    throw error(lines[begin].tokens[0], "'" + lines[begin].tokens[0].text + "' has no 'end'");
}

// The value of a setting, checked.
int Reader::setting_value(const Setting &setting, const Token &arg) const {
    const std::string &text = arg.text;
    switch (setting.kind) {
    case SettingKind::division: {
        auto value = parse_integer(text);
        if (!value || *value < 24 || *value > 960 || *value % 24 != 0)
            throw error(arg, "division must be a multiple of 24 from 24 to 960");
        return static_cast<int>(*value);
    }
    case SettingKind::tempo: {
        auto value = parse_decimal(text);
        if (!value || *value < 20 || *value > 400)
            throw error(arg, "tempo must be 20 to 400 quarter notes a minute");
        return static_cast<int>(std::lround(60000000.0 / *value));
    }
    case SettingKind::meter: {
        size_t slash = text.find('/');
        auto count = parse_integer(text.substr(0, slash == std::string::npos ? 0 : slash));
        if (slash == std::string::npos || !count || *count < 1 || *count > 32)
            throw error(arg, "meter is written as beats/unit, like 3/4");
        const uint64_t ticks = uint64_t(*count) * parse_length(text.substr(slash), arg);
        if (ticks > uint64_t(std::numeric_limits<int>::max()))
            throw error(arg, "a bar of more than " +
                                 std::to_string(std::numeric_limits<int>::max()) + " ticks");
        return static_cast<int>(ticks);
    }
    case SettingKind::bend_range: {
        auto value = parse_integer(text);
        if (!value || *value < 1 || *value > 12)
            throw error(arg, "bend range must be 1 to 12 semitones");
        return static_cast<int>(*value);
    }
    case SettingKind::rhythm:
        if (text != "on" && text != "off") throw error(arg, "rhythm is 'on' or 'off'");
        return text == "on";
    case SettingKind::gate: {
        auto value = parse_integer(text);
        if (!value || *value < 1 || *value > 100) throw error(arg, "gate must be 1 to 100 percent");
        return static_cast<int>(*value);
    }
    case SettingKind::transpose: {
        auto value = parse_integer(text);
        if (!value || *value < -48 || *value > 48)
            throw error(arg, "transpose must be -48 to 48 semitones");
        return static_cast<int>(*value);
    }
    }
    return 0;
}

// "title TEXT", "composer TEXT": the rest of the line, quotes optional.
void Reader::read_text_setting(const Line &line, std::string &into) const {
    const std::string &word = line.tokens[0].text;
    size_t at = line.raw.find(word) + word.size();
    std::string text = line.raw.substr(at);
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    into = text;
}

void Reader::read_head(size_t &index) {
    for (; index < lines_.size(); ++index) {
        const Line &line = lines_[index];
        const std::vector<Token> &t = line.tokens;
        const std::string &word = t[0].text;
        if (word == "track") return;
        if (word == "title" || word == "composer") {
            read_text_setting(line, word == "title" ? score_.title : score_.composer);
            continue;
        }
        if (word == "end") throw error(t[0], "'end' without 'repeat' or 'define'");
        const Setting *setting = find_setting(word, in_head);
        if (!setting) throw error(t[0], "unknown setting '" + word + "' before the first track");
        if (t.size() != 2) throw error(t[0], word + " takes one value");
        int value = setting_value(*setting, t[1]);
        switch (setting->kind) {
        case SettingKind::division:
            score_.division = static_cast<uint16_t>(value);
            break;
        case SettingKind::tempo:
            score_.start_tempo = value;
            break;
        case SettingKind::meter:
            meter_ticks_ = static_cast<uint32_t>(value);
            break;
        case SettingKind::bend_range:
            score_.start_range = value;
            break;
        case SettingKind::rhythm:
            score_.start_rhythm = value != 0;
            break;
        default:
            break;
        }
    }
}

void Reader::read_track(size_t &index) {
    const Line &head = lines_[index];
    const std::vector<Token> &t = head.tokens;
    ScoreTrack next;
    next.where = t[0];
    if (t.size() < 3)
        throw error(t[0], "a track needs a name and 'voice N', 'voices N M ...' or 'drums'");
    next.name = t[1].text;
    for (const ScoreTrack &other : score_.tracks)
        if (other.name == next.name) throw error(t[1], "track '" + next.name + "' is named twice");
    size_t i = 2;
    if (t[i].text == "drums") {
        next.drums = true;
        next.voices = {bass_drum_voice, snare_voice, tom_voice, cymbal_voice, hihat_voice};
        ++i;
    } else if (t[i].text == "voice" || t[i].text == "voices") {
        ++i;
        while (i < t.size() && parse_integer(t[i].text)) {
            long voice = *parse_integer(t[i].text);
            if (voice < 0 || voice > 8) throw error(t[i], "melodic voices are 0 to 8");
            if (std::find(next.voices.begin(), next.voices.end(), voice) != next.voices.end())
                throw error(t[i], "voice " + t[i].text + " is named twice");
            next.voices.push_back(static_cast<int>(voice));
            ++i;
        }
        if (next.voices.empty()) throw error(t[i - 1], "'voice' needs a voice number");
        if (t[2].text == "voice" && next.voices.size() > 1)
            throw error(t[2], "'voice' takes one number; use 'voices' for several");
    } else {
        throw error(t[i],
                    "expected 'voice N', 'voices N M ...' or 'drums', not '" + t[i].text + "'");
    }
    for (const ScoreTrack &other : score_.tracks)
        for (int voice : next.voices)
            if (std::find(other.voices.begin(), other.voices.end(), voice) != other.voices.end())
                throw error(t[2],
                            (next.drums ? std::string("the drums already belong")
                                        : "voice " + std::to_string(voice) + " already belongs") +
                                " to track '" + other.name + "'");
    if (score_.tracks.size() + 2 > most_tracks)
        throw error(t[0], "the player takes at most 15 tracks beside the conductor");
    score_.tracks.push_back(next);

    state_ = State();
    state_.length = score_.division;
    state_.gate = next.drums ? 50 : 90;
    state_.bar_ticks = meter_ticks_;

    // The rest of the head line: instrument NAME (or kit for drums).
    std::vector<Token> rest(t.begin() + static_cast<long>(i), t.end());
    size_t end = index + 1;
    while (end < lines_.size() && lines_[end].tokens[0].text != "track")
        ++end;
    if (!rest.empty()) {
        Line settings_line;
        settings_line.number = head.number;
        settings_line.tokens = rest;
        play_line(settings_line, 0);
    }
    play_lines(lines_, index + 1, end, 0);
    track().end = state_.time;
    index = end;
}

void Reader::play_lines(const std::vector<Line> &lines, size_t begin, size_t end, int depth) {
    if (depth > 32) throw error(lines[begin].tokens[0], "phrases and repeats nest too deep");
    for (size_t i = begin; i < end; ++i) {
        const Line &line = lines[i];
        const Token &first = line.tokens[0];
        if (first.text == "repeat") {
            if (line.tokens.size() != 2) throw error(first, "repeat takes a count");
            auto count = parse_integer(line.tokens[1].text);
            if (!count || *count < 1 || *count > 999)
                throw error(line.tokens[1], "repeat count must be 1 to 999");
            size_t close = matching_end(lines, i);
            for (long k = 0; k < *count; ++k) {
                count_word(first);
                play_lines(lines, i + 1, close, depth + 1);
            }
            i = close;
        } else if (first.text == "end") {
            throw error(first, "'end' without 'repeat' or 'define'");
        } else {
            play_line(line, depth);
        }
    }
}

// A line of a track: settings, marks, words that act on the track's voices,
// and the notes, drums, rests and holds that move its time on.
void Reader::play_line(const Line &line, int depth) {
    const std::vector<Token> &t = line.tokens;
    for (size_t i = 0; i < t.size(); ++i) {
        const Token &token = t[i];
        count_word(token);
        if (const Setting *setting = find_setting(token.text, in_track)) {
            if (i + 1 >= t.size()) throw error(token, token.text + " needs " + setting->value);
            set_in_track(*setting, token, t[++i]);
        } else if (!play_mark(token, depth) && !play_voice_word(t, i)) {
            play_sound(token);
        }
    }
}

void Reader::count_word(const Token &at) {
    if (++words_played_ > most_words_played)
        throw error(at, "the score plays more than " + std::to_string(most_words_played) +
                            " words: its repeats and phrases make it longer than any song");
}

// The time `ticks` after the track's time, which must not pass the player's
// last tick.
uint32_t Reader::later(uint64_t ticks, const Token &at) const {
    if (state_.time + ticks > last_tick)
        throw error(at, "the track runs past tick " + std::to_string(last_tick) +
                            ", the last that the player counts");
    return static_cast<uint32_t>(state_.time + ticks);
}

void Reader::count_event(const Token &at) {
    if (++events_ > most_events)
        throw error(at, "the score makes more than " + std::to_string(most_events) +
                            " events, more than a song file holds");
}

void Reader::set_in_track(const Setting &setting, const Token &word, const Token &arg) {
    int value = setting_value(setting, arg);
    switch (setting.kind) {
    case SettingKind::tempo:
        add_global(EventKind::tempo, value, word);
        break;
    case SettingKind::rhythm:
        add_global(EventKind::rhythm, value, word);
        break;
    case SettingKind::bend_range:
        add_global(EventKind::bend_range, value, word);
        break;
    case SettingKind::meter:
        state_.bar_ticks = static_cast<uint32_t>(value);
        state_.bar_start = state_.time;
        break;
    case SettingKind::gate:
        state_.gate = value;
        break;
    case SettingKind::transpose:
        state_.transpose = value;
        break;
    default:
        break;
    }
}

// A bar line, a phrase, a velocity or a dynamic mark.
bool Reader::play_mark(const Token &token, int depth) {
    const std::string &word = token.text;
    if (word == "|") {
        if (state_.bar_ticks == 0) throw error(token, "a bar line needs a meter");
        uint32_t into = (state_.time - state_.bar_start) % state_.bar_ticks;
        if (into != 0)
            throw error(token, "bar line " + std::to_string(into) + " ticks into a bar of " +
                                   std::to_string(state_.bar_ticks));
        return true;
    }
    if (word[0] == '$') {
        auto found = phrases_.find(word.substr(1));
        if (found == phrases_.end()) throw error(token, "unknown phrase '" + word.substr(1) + "'");
        play_lines(found->second, 0, found->second.size(), depth + 1);
        return true;
    }
    if (word.size() > 1 && word[0] == 'v' && parse_integer(word.substr(1))) {
        state_.velocity = parse_velocity(word.substr(1), token);
        return true;
    }
    for (const Dynamic &d : dynamics) {
        if (word != d.word) continue;
        state_.velocity = d.velocity;
        return true;
    }
    return false;
}

// Instruments, the drum kit and its tuning, bends and slides.
bool Reader::play_voice_word(const std::vector<Token> &t, size_t &i) {
    const Token &token = t[i];
    const std::string &word = token.text;
    ScoreTrack &current = track();
    auto argument = [&](const char *what) -> const Token & {
        if (i + 1 >= t.size()) throw error(token, word + " needs " + what);
        return t[++i];
    };
    auto melodic_only = [&]() {
        if (current.drums) throw error(token, "'" + word + "' belongs in a melodic track");
    };
    if (word == "instrument") {
        melodic_only();
        const Token &arg = argument("a timbre name");
        for (int voice : current.voices)
            set_instrument(arg, voice, arg.text);
    } else if (word == "kit" || word == "tune") {
        if (!current.drums) throw error(token, "'" + word + "' belongs in a drum track");
        if (i + 1 >= t.size())
            throw error(token, word + " needs DRUM=" + (word == "kit" ? "TIMBRE" : "NOTE"));
        while (i + 1 < t.size() && t[i + 1].text.find('=') != std::string::npos &&
               t[i + 1].text.find('/') == std::string::npos) {
            const Token &arg = t[++i];
            size_t eq = arg.text.find('=');
            int voice = drum_voice(arg.text.substr(0, eq));
            if (voice < 0) throw error(arg, "unknown drum '" + arg.text.substr(0, eq) + "'");
            std::string value = arg.text.substr(eq + 1);
            if (word == "kit") {
                set_instrument(arg, voice, value);
            } else if (voice == bass_drum_voice) {
                state_.bass_drum_key = parse_note(value, arg);
            } else if (voice == tom_voice) {
                state_.tom_key = parse_note(value, arg);
            } else {
                throw error(arg, "only the bass drum and the tom-tom take a note");
            }
        }
    } else if (word == "bend") {
        melodic_only();
        const Token &arg = argument("a number of semitones");
        auto value = parse_decimal(arg.text);
        if (!value) throw error(arg, "bend takes a number of semitones, like +2 or -0.5");
        add_bend(arg, state_.time, *value);
        state_.bend = *value;
    } else if (word == "slide") {
        melodic_only();
        const Token &arg = argument("TARGET/LENGTH");
        size_t slash = arg.text.find('/');
        auto target = parse_decimal(arg.text.substr(0, slash));
        if (slash == std::string::npos || !target)
            throw error(arg, "slide is written TARGET/LENGTH, like +2/8");
        uint32_t length = parse_length(arg.text.substr(slash), arg);
        later(length, arg);
        // A step every 32nd note or so, at least 8 steps, at most one a tick.
        uint32_t steps = std::max<uint32_t>(8, length / std::max<uint32_t>(1, score_.division / 8));
        steps = std::min(steps, length);
        double from = state_.bend;
        for (uint32_t k = 1; k <= steps; ++k) {
            uint32_t tick = state_.time + static_cast<uint32_t>(uint64_t(length) * k / steps);
            add_bend(arg, tick, from + (*target - from) * k / steps);
        }
        state_.bend = *target;
    } else {
        return false;
    }
    return true;
}

// A rest, a hold, a drum stroke or a note; anything else is an error.
void Reader::play_sound(const Token &token) {
    const std::string &word = token.text;
    bool drums = track().drums;
    bool drum = drum_voice(word.substr(0, word.find_first_of("+=/@"))) >= 0;
    bool note =
        word[0] >= 'a' && word[0] <= 'g' && word.find_first_of("0123456789") != std::string::npos;
    if (word == "r" || word.rfind("r/", 0) == 0 || word == "_" || word.rfind("_/", 0) == 0) {
        play_rest_or_hold(token);
    } else if (drums && drum) {
        play_drums(token);
    } else if (!drums && note) {
        play_notes(token);
    } else if (starts_a_line(word)) {
        throw error(token, "'" + word + "' starts a line of its own");
    } else if (drums && note) {
        throw error(token, "a drum track plays bd, sd, tt, cy and hh, not '" + word + "'");
    } else if (!drums && drum) {
        throw error(token, "drum '" + word + "' in a melodic track");
    } else if (looks_like_note(word)) {
        throw error(token, "unknown note '" + word.substr(0, word.find_first_of("/@")) + "'");
    } else {
        throw error(token, "unknown word '" + word + "'");
    }
}

// A length: "/N" with optional dots, several joined by '+' ("/2+8" is a
// half and an eighth).
uint32_t Reader::parse_length(const std::string &text, const Token &at) const {
    if (text.size() < 2 || text[0] != '/')
        throw error(at, "a length is written /N, like /4 or /8.");
    uint64_t total = 0;
    size_t i = 1;
    while (true) {
        size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        auto unit = parse_integer(text.substr(start, i - start));
        if (!unit || *unit < 1 || *unit > 128) throw error(at, "unknown length '" + text + "'");
        if (ticks_per_whole() % *unit != 0)
            throw error(at, "length /" + std::to_string(*unit) +
                                " is not a whole number of ticks at division " +
                                std::to_string(score_.division));
        uint32_t piece = ticks_per_whole() / static_cast<uint32_t>(*unit);
        uint32_t part = piece;
        while (i < text.size() && text[i] == '.') {
            if (part % 2) throw error(at, "too many dots in '" + text + "'");
            part /= 2;
            piece += part;
            ++i;
        }
        total += piece;
        if (total > last_tick)
            throw error(at, "a length of more than " + std::to_string(last_tick) + " ticks");
        if (i == text.size()) break;
        if (text[i] != '+') throw error(at, "unknown length '" + text + "'");
        ++i;
    }
    return static_cast<uint32_t>(total);
}

// A note's MIDI key, transposed as the track asks, within the chip's range.
int Reader::parse_note(const std::string &text, const Token &at) const {
    const std::optional<int> key = parse_note_name(text);
    if (!key) throw error(at, "unknown note '" + text + "'");
    int midi = *key + state_.transpose;
    if (midi < 12 || midi > 107)
        throw error(at, "note '" + text + "' is MIDI " + std::to_string(midi) +
                            "; the chip plays MIDI 12 to 107");
    return midi;
}

int Reader::parse_velocity(const std::string &text, const Token &at) const {
    auto value = parse_integer(text);
    if (!value || *value < 1 || *value > 127) throw error(at, "velocity must be 1 to 127");
    return static_cast<int>(*value);
}

void Reader::add_global(EventKind kind, int value, const Token &at) {
    count_event(at);
    ScoreEvent event;
    event.kind = kind;
    event.tick = state_.time;
    event.value = value;
    event.sequence = score_.next_sequence++;
    event.where = at;
    score_.globals.push_back(event);
}

void Reader::set_instrument(const Token &at, int voice, const std::string &name) {
    auto found = bank_.find(name);
    if (found == bank_.end()) throw error(at, "unknown timbre '" + name + "'");
    bool single_slot = voice > bass_drum_voice;
    if (found->second.one_operator && !single_slot)
        throw error(at, "timbre '" + name + "' has one operator; " +
                            (voice == bass_drum_voice ? std::string("the bass drum")
                                                      : "voice " + std::to_string(voice)) +
                            " needs two");
    ScoreEvent &event = add(EventKind::timbre, state_.time, order_written, at);
    event.voice = voice;
    event.name = name;
    event.timbre = found->second.timbre;
}

void Reader::add_bend(const Token &at, uint32_t tick, double semitones) {
    for (int voice : track().voices) {
        ScoreEvent &event = add(EventKind::bend, tick, order_written, at);
        event.voice = voice;
        event.semitones = semitones;
    }
    state_.bent = true;
}

Reader::Stroke Reader::begin_stroke(const Token &token) {
    const std::string &text = token.text;
    size_t at = text.find('@');
    std::string body = text.substr(0, at);
    std::string velocity = at == std::string::npos ? "" : text.substr(at + 1);
    if (at != std::string::npos && velocity.empty()) throw error(token, "'@' needs a velocity");
    size_t slash = body.find('/');
    if (slash != std::string::npos) state_.length = parse_length(body.substr(slash), token);
    Stroke stroke;
    stroke.head = body.substr(0, slash);
    stroke.velocity = velocity.empty() ? state_.velocity : parse_velocity(velocity, token);
    stroke.sounding = std::max<uint32_t>(1, uint32_t(uint64_t(state_.length) * state_.gate / 100));
    return stroke;
}

// A note on and its note off; returns the note off's index in the track.
size_t Reader::add_note(const Token &token, int voice, int key, const Stroke &stroke) {
    ScoreEvent &on = add(EventKind::note_on, state_.time, order_written, token);
    on.voice = voice;
    on.key = key;
    on.velocity = stroke.velocity;
    ScoreEvent &off = add(EventKind::note_off, later(stroke.sounding, token), order_off, token);
    off.voice = voice;
    off.key = key;
    return track().events.size() - 1;
}

void Reader::play_notes(const Token &token) {
    Stroke stroke = begin_stroke(token);
    std::vector<int> keys;
    size_t start = 0;
    while (true) {
        size_t plus = stroke.head.find('+', start);
        keys.push_back(parse_note(stroke.head.substr(start, plus - start), token));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    const std::vector<int> &voices = track().voices;
    if (keys.size() > voices.size())
        throw error(token, "a chord of " + std::to_string(keys.size()) + " notes on a track of " +
                               std::to_string(voices.size()) + " voice" +
                               (voices.size() == 1 ? "" : "s"));
    state_.sounding.clear();
    for (size_t k = 0; k < keys.size(); ++k)
        state_.sounding.push_back(add_note(token, voices[k], keys[k], stroke));
    state_.time = later(state_.length, token);
}

void Reader::play_drums(const Token &token) {
    Stroke stroke = begin_stroke(token);
    std::set<int> struck;
    size_t start = 0;
    while (true) {
        size_t plus = stroke.head.find('+', start);
        std::string part = stroke.head.substr(start, plus - start);
        size_t eq = part.find('=');
        int voice = drum_voice(part.substr(0, eq));
        if (voice < 0) throw error(token, "unknown drum '" + part.substr(0, eq) + "'");
        if (!struck.insert(voice).second)
            throw error(token, "drum '" + part.substr(0, eq) + "' struck twice at once");
        int key = 60;
        if (voice == bass_drum_voice) key = state_.bass_drum_key;
        if (voice == tom_voice) key = state_.tom_key;
        if (eq != std::string::npos) {
            if (voice != bass_drum_voice && voice != tom_voice)
                throw error(token, "only the bass drum and the tom-tom take a note");
            key = parse_note(part.substr(eq + 1), token);
        }
        add_note(token, voice, key, stroke);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    state_.sounding.clear();
    state_.time = later(state_.length, token);
}

// "r/LENGTH" is silence; "_/LENGTH" holds the notes just played for longer.
void Reader::play_rest_or_hold(const Token &token) {
    bool hold = token.text[0] == '_';
    std::string length_text = token.text.substr(1);
    if (!length_text.empty()) state_.length = parse_length(length_text, token);
    state_.time = later(state_.length, token);
    if (!hold) {
        state_.sounding.clear();
        return;
    }
    if (state_.sounding.empty()) throw error(token, "'_' holds nothing: no note just before it");
    uint32_t gap = uint32_t(uint64_t(state_.length) * (100 - state_.gate) / 100);
    for (size_t index : state_.sounding)
        track().events[index].tick = state_.time - gap;
}

} // namespace

Score read_score(const std::string &path, const std::string &text,
                 const std::vector<std::string> &extra_banks) {
    return Reader(path, text).run(extra_banks);
}

} // namespace songtool
