#include "score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>

#include "song_listing.h"

namespace songtool {

namespace {

// ---------------------------------------------------------------- lines --

struct Token {
    std::string text;
    int line = 0;
    int column = 0;
};

struct Line {
    int number = 0;
    std::string raw; // the line without its comment
    std::vector<Token> tokens;
};

std::vector<Line> split_lines(const std::string &text) {
    std::vector<Line> lines;
    size_t start = 0;
    int number = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        ++number;
        bool quoted = false;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '"') quoted = !quoted;
            // A comment starts with '#' at the start of a word ("c#4" is a note).
            if (raw[i] == '#' && !quoted && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
                raw.resize(i);
                break;
            }
        }
        Line line;
        line.number = number;
        line.raw = raw;
        size_t i = 0;
        while (i < raw.size()) {
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
            if (i >= raw.size()) break;
            size_t j = i;
            while (j < raw.size() && raw[j] != ' ' && raw[j] != '\t') ++j;
            line.tokens.push_back({raw.substr(i, j - i), number, static_cast<int>(i) + 1});
            i = j;
        }
        if (!line.tokens.empty()) lines.push_back(std::move(line));
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// Whole numbers, with an optional sign.
std::optional<long> parse_integer(const std::string &text) {
    if (text.empty()) return std::nullopt;
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    if (text.size() - i > 9) return std::nullopt;
    return std::strtol(text.c_str(), nullptr, 10);
}

std::optional<double> parse_decimal(const std::string &text) {
    if (text.empty()) return std::nullopt;
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    bool digits = false, point = false;
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] >= '0' && text[k] <= '9') digits = true;
        else if (text[k] == '.' && !point) point = true;
        else return std::nullopt;
    }
    if (!digits) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

// ---------------------------------------------------------------- timbres --

// "timbre NAME v0 ... v13 [| v0 ... v13]": the modulator's 14 operator
// values (the 13 of the timbre, then its wave), and the carrier's.
NamedTimbre parse_timbre_line(const std::string &file, const Line &line, std::string &name) {
    const std::vector<Token> &t = line.tokens;
    auto fail = [&](const Token &at, const std::string &message) -> SourceError {
        return SourceError(file, at.line, at.column, message);
    };
    if (t.size() < 2) throw fail(t[0], "a timbre needs a name and its values");
    name = t[1].text;
    if (parse_integer(name)) throw fail(t[1], "a timbre needs a name before its values");
    OperatorValues ops[2] = {};
    int op = 0;
    int field = 0;
    for (size_t i = 2; i < t.size(); ++i) {
        if (t[i].text == "|") {
            if (op == 1) throw fail(t[i], "a timbre has two operators, not three");
            if (field != operator_field_count)
                throw fail(t[i], "the modulator needs " + std::to_string(operator_field_count) +
                                     " values, not " + std::to_string(field));
            op = 1;
            field = 0;
            continue;
        }
        auto value = parse_integer(t[i].text);
        if (!value) throw fail(t[i], "'" + t[i].text + "' is not a number");
        if (field == operator_field_count)
            throw fail(t[i], std::string(op ? "the carrier" : "the modulator") + " has only " +
                                 std::to_string(operator_field_count) + " values");
        if (*value < 0 || *value > operator_field_max[field])
            throw fail(t[i], std::string(operator_field_names[field]) + " " + t[i].text +
                                 " is out of range (0 to " +
                                 std::to_string(operator_field_max[field]) + ")");
        ops[op][field++] = static_cast<uint8_t>(*value);
    }
    if (field != operator_field_count) {
        const Token &last = t.back();
        throw fail(last, std::string(op ? "the carrier" : "the modulator") + " needs " +
                             std::to_string(operator_field_count) + " values, not " +
                             std::to_string(field));
    }
    NamedTimbre named;
    named.timbre = make_timbre(ops[0], ops[1]);
    named.one_operator = op == 0;
    named.file = file;
    named.line = line.number;
    return named;
}

// ------------------------------------------------------------------ events --

enum class Kind { note_on, note_off, bend, timbre, rhythm, bend_range, tempo };

// Events at one tick go out note-offs first, then the timbres sent again
// after a change of mode, then everything else as written.
enum Order { order_off = 0, order_resend = 1, order_written = 2 };

struct Event {
    uint32_t tick = 0;
    int order = order_written;
    uint64_t sequence = 0;
    Kind kind = Kind::note_on;
    int voice = 0;
    int key = 0;
    int velocity = 0;
    double semitones = 0; // a bend, before the range turns it into a value
    int value = 0;        // bend value, mode, range, tempo
    std::string name;     // the timbre's name
    Timbre timbre{};
    Token where;
};

struct Track {
    std::string name;
    bool drums = false;
    std::vector<int> voices;
    std::vector<Event> events;
    uint32_t end = 0; // where what the track writes ends, trailing rests included
    Token where;
};

constexpr const char *drum_names[5] = {"bd", "sd", "tt", "cy", "hh"};
constexpr const char *drum_words[5] = {"bass drum", "snare drum", "tom-tom", "cymbal", "hi-hat"};

// A letter, accidentals and an octave: what a note looks like, whether or
// not its letter is one.
bool looks_like_note(const std::string &word) {
    size_t i = 0;
    if (word.empty() || word[0] < 'a' || word[0] > 'z') return false;
    ++i;
    while (i < word.size() && (word[i] == '#' || word[i] == 'b')) ++i;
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
constexpr Dynamic dynamics[] = {{"ppp", 72}, {"pp", 82}, {"p", 92}, {"mp", 100},
                                {"mf", 108}, {"f", 116}, {"ff", 122}, {"fff", 127}};

// ----------------------------------------------------------------- compiler --

class Compiler {
  public:
    Compiler(std::string path, const std::string &text) : file_(std::move(path)) {
        lines_ = split_lines(text);
    }

    std::vector<uint8_t> run(const std::vector<std::string> &extra_banks);

  private:
    SourceError error(const Token &at, const std::string &message) const {
        return SourceError(file_, at.line, at.column, message);
    }

    void collect_definitions();
    void read_header(size_t &index);
    void read_track(size_t &index);
    void play_lines(const std::vector<Line> &lines, size_t begin, size_t end, int depth);
    size_t matching_end(const std::vector<Line> &lines, size_t begin) const;
    void play_line(const Line &line, int depth);

    uint32_t parse_length(const std::string &text, const Token &at) const;
    int parse_note(const std::string &text, const Token &at) const;
    int parse_velocity(const std::string &text, const Token &at) const;
    void split_head(const Token &token, std::string &head, std::string &length,
                    std::string &velocity) const;
    void play_notes(const Token &token);
    void play_drums(const Token &token);
    void play_rest_or_hold(const Token &token);
    void set_instrument(const Token &at, int voice, const std::string &name);
    void add_bend(const Token &at, uint32_t tick, double semitones);
    void add_global(Kind kind, int value, const Token &at);

    void settle();
    std::vector<uint8_t> write_song() const;

    Event &add(Kind kind, uint32_t tick, int order, const Token &at) {
        Event event;
        event.kind = kind;
        event.tick = tick;
        event.order = order;
        event.sequence = sequence_++;
        event.where = at;
        track().events.push_back(event);
        return track().events.back();
    }
    Track &track() { return tracks_.back(); }
    uint32_t ticks_per_whole() const { return 4u * division_; }

    std::string file_;
    std::vector<Line> lines_;
    TimbreBank bank_;
    std::map<std::string, std::vector<Line>> phrases_;

    // The header.
    std::string title_;
    std::string composer_;
    uint16_t division_ = 480;
    double start_bpm_ = 120;
    uint32_t meter_ticks_ = 0;
    std::optional<int> start_range_;
    bool start_rhythm_ = false;

    // The tracks; track 0 of the file, the conductor, is built from globals_.
    std::vector<Track> tracks_;
    std::vector<Event> globals_;
    uint64_t sequence_ = 0;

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

std::vector<uint8_t> Compiler::run(const std::vector<std::string> &extra_banks) {
    for (const std::string &path : extra_banks) {
        std::vector<uint8_t> bytes = read_file(path);
        read_bank(path, std::string(bytes.begin(), bytes.end()), bank_);
    }
    collect_definitions();
    size_t index = 0;
    read_header(index);
    while (index < lines_.size()) read_track(index);
    if (tracks_.empty()) throw SourceError(file_, 0, 0, "the score has no track");
    settle();
    return write_song();
}

// Banks, timbres and phrases can be defined anywhere; they are taken out of
// the score before it is read.
void Compiler::collect_definitions() {
    std::vector<Line> rest;
    std::string folder;
    size_t slash = file_.rfind('/');
    if (slash != std::string::npos) folder = file_.substr(0, slash + 1);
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
                throw error(line.tokens[1], "cannot read bank '" + line.tokens[1].text + "': " +
                                                e.message);
            }
            read_bank(path, std::string(bytes.begin(), bytes.end()), bank_);
        } else if (word == "timbre") {
            std::string name;
            NamedTimbre named = parse_timbre_line(file_, line, name);
            bank_[name] = named;
        } else if (word == "define") {
            if (line.tokens.size() != 2) throw error(line.tokens[0], "define takes one name");
            const std::string &name = line.tokens[1].text;
            if (phrases_.count(name)) throw error(line.tokens[1], "phrase '" + name + "' is defined twice");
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
size_t Compiler::matching_end(const std::vector<Line> &lines, size_t begin) const {
    int depth = 0;
    for (size_t i = begin + 1; i < lines.size(); ++i) {
        const std::string &word = lines[i].tokens[0].text;
        if (word == "repeat" || word == "define") ++depth;
        if (word == "end") {
            if (depth == 0) {
                if (lines[i].tokens.size() != 1) throw error(lines[i].tokens[1], "'end' stands alone on its line");
                return i;
            }
            --depth;
        }
        if (word == "track") break;
    }
    throw error(lines[begin].tokens[0], "'" + lines[begin].tokens[0].text + "' has no 'end'");
}

void Compiler::read_header(size_t &index) {
    for (; index < lines_.size(); ++index) {
        const Line &line = lines_[index];
        const std::vector<Token> &t = line.tokens;
        const std::string &word = t[0].text;
        if (word == "track") return;
        auto one_argument = [&]() -> const Token & {
            if (t.size() != 2) throw error(t[0], word + " takes one value");
            return t[1];
        };
        if (word == "title" || word == "composer") {
            size_t at = line.raw.find(word) + word.size();
            std::string text = line.raw.substr(at);
            text.erase(0, text.find_first_not_of(" \t"));
            text.erase(text.find_last_not_of(" \t") + 1);
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
                text = text.substr(1, text.size() - 2);
            (word == "title" ? title_ : composer_) = text;
        } else if (word == "division") {
            const Token &arg = one_argument();
            auto value = parse_integer(arg.text);
            if (!value || *value < 24 || *value > 960 || *value % 24 != 0)
                throw error(arg, "division must be a multiple of 24 from 24 to 960");
            division_ = static_cast<uint16_t>(*value);
        } else if (word == "tempo") {
            const Token &arg = one_argument();
            auto value = parse_decimal(arg.text);
            if (!value || *value < 20 || *value > 400)
                throw error(arg, "tempo must be 20 to 400 quarter notes a minute");
            start_bpm_ = *value;
        } else if (word == "meter") {
            const Token &arg = one_argument();
            size_t slash = arg.text.find('/');
            auto count = parse_integer(arg.text.substr(0, slash == std::string::npos ? 0 : slash));
            if (slash == std::string::npos || !count || *count < 1 || *count > 32)
                throw error(arg, "meter is written as beats/unit, like 3/4");
            meter_ticks_ = static_cast<uint32_t>(*count) * parse_length(arg.text.substr(slash), arg);
        } else if (word == "bendrange") {
            const Token &arg = one_argument();
            auto value = parse_integer(arg.text);
            if (!value || *value < 1 || *value > 12) throw error(arg, "bend range must be 1 to 12 semitones");
            start_range_ = static_cast<int>(*value);
        } else if (word == "rhythm") {
            const Token &arg = one_argument();
            if (arg.text != "on" && arg.text != "off") throw error(arg, "rhythm is 'on' or 'off'");
            start_rhythm_ = arg.text == "on";
        } else if (word == "end") {
            throw error(t[0], "'end' without 'repeat' or 'define'");
        } else {
            throw error(t[0], "unknown setting '" + word + "' before the first track");
        }
    }
}

void Compiler::read_track(size_t &index) {
    const Line &head = lines_[index];
    const std::vector<Token> &t = head.tokens;
    Track next;
    next.where = t[0];
    if (t.size() < 3) throw error(t[0], "a track needs a name and 'voice N', 'voices N M ...' or 'drums'");
    next.name = t[1].text;
    for (const Track &other : tracks_)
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
        throw error(t[i], "expected 'voice N', 'voices N M ...' or 'drums', not '" + t[i].text + "'");
    }
    for (const Track &other : tracks_)
        for (int voice : next.voices)
            if (std::find(other.voices.begin(), other.voices.end(), voice) != other.voices.end())
                throw error(t[2], (next.drums ? std::string("the drums already belong")
                                              : "voice " + std::to_string(voice) + " already belongs") +
                                      " to track '" + other.name + "'");
    if (tracks_.size() + 2 > most_tracks) throw error(t[0], "the player takes at most 15 tracks beside the conductor");
    tracks_.push_back(next);

    state_ = State();
    state_.length = division_;
    state_.gate = next.drums ? 50 : 90;
    state_.bar_ticks = meter_ticks_;

    // The rest of the head line: instrument NAME (or kit for drums).
    std::vector<Token> rest(t.begin() + static_cast<long>(i), t.end());
    size_t end = index + 1;
    while (end < lines_.size() && lines_[end].tokens[0].text != "track") ++end;
    if (!rest.empty()) {
        Line settings;
        settings.number = head.number;
        settings.tokens = rest;
        play_line(settings, 0);
    }
    play_lines(lines_, index + 1, end, 0);
    track().end = state_.time;
    index = end;
}

void Compiler::play_lines(const std::vector<Line> &lines, size_t begin, size_t end, int depth) {
    if (depth > 32) throw error(lines[begin].tokens[0], "phrases and repeats nest too deep");
    for (size_t i = begin; i < end; ++i) {
        const Line &line = lines[i];
        const Token &first = line.tokens[0];
        if (first.text == "repeat") {
            if (line.tokens.size() != 2) throw error(first, "repeat takes a count");
            auto count = parse_integer(line.tokens[1].text);
            if (!count || *count < 1 || *count > 999) throw error(line.tokens[1], "repeat count must be 1 to 999");
            size_t close = matching_end(lines, i);
            for (long k = 0; k < *count; ++k) play_lines(lines, i + 1, close, depth + 1);
            i = close;
        } else if (first.text == "end") {
            throw error(first, "'end' without 'repeat' or 'define'");
        } else {
            play_line(line, depth);
        }
    }
}

// Splits "HEAD/LENGTH@VELOCITY"; either part may be missing.
void Compiler::split_head(const Token &token, std::string &head, std::string &length,
                          std::string &velocity) const {
    const std::string &text = token.text;
    size_t at = text.find('@');
    std::string body = text.substr(0, at);
    velocity = at == std::string::npos ? "" : text.substr(at + 1);
    if (at != std::string::npos && velocity.empty()) throw error(token, "'@' needs a velocity");
    size_t slash = body.find('/');
    head = body.substr(0, slash);
    length = slash == std::string::npos ? "" : body.substr(slash);
}

// A length: "/N" with optional dots, several joined by '+' ("/2+8" is a
// half and an eighth).
uint32_t Compiler::parse_length(const std::string &text, const Token &at) const {
    if (text.size() < 2 || text[0] != '/') throw error(at, "a length is written /N, like /4 or /8.");
    uint32_t total = 0;
    size_t i = 1;
    while (true) {
        size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        auto unit = parse_integer(text.substr(start, i - start));
        if (!unit || *unit < 1 || *unit > 128) throw error(at, "unknown length '" + text + "'");
        if (ticks_per_whole() % *unit != 0)
            throw error(at, "length /" + std::to_string(*unit) + " is not a whole number of ticks at division " +
                                std::to_string(division_));
        uint32_t piece = ticks_per_whole() / static_cast<uint32_t>(*unit);
        uint32_t part = piece;
        while (i < text.size() && text[i] == '.') {
            if (part % 2) throw error(at, "too many dots in '" + text + "'");
            part /= 2;
            piece += part;
            ++i;
        }
        total += piece;
        if (i == text.size()) break;
        if (text[i] != '+') throw error(at, "unknown length '" + text + "'");
        ++i;
    }
    return total;
}

// A note: letter, accidentals (# or b, any number), octave; c4 is MIDI 60.
int Compiler::parse_note(const std::string &text, const Token &at) const {
    static const int tones[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    auto unknown = [&]() { return error(at, "unknown note '" + text + "'"); };
    if (text.empty() || text[0] < 'a' || text[0] > 'g') throw unknown();
    int pitch = tones[text[0] - 'a'];
    size_t i = 1;
    while (i < text.size() && (text[i] == '#' || text[i] == 'b')) pitch += text[i++] == '#' ? 1 : -1;
    auto octave = parse_integer(text.substr(i));
    if (i == text.size() || !octave || *octave < -1 || *octave > 9 || text[i] == '+') throw unknown();
    int midi = 12 * (static_cast<int>(*octave) + 1) + pitch + state_.transpose;
    if (midi < 12 || midi > 107)
        throw error(at, "note '" + text + "' is MIDI " + std::to_string(midi) +
                            "; the chip plays MIDI 12 to 107");
    return midi;
}

int Compiler::parse_velocity(const std::string &text, const Token &at) const {
    auto value = parse_integer(text);
    if (!value || *value < 1 || *value > 127) throw error(at, "velocity must be 1 to 127");
    return static_cast<int>(*value);
}

void Compiler::play_line(const Line &line, int depth) {
    const std::vector<Token> &t = line.tokens;
    Track &current = track();
    for (size_t i = 0; i < t.size(); ++i) {
        const Token &token = t[i];
        const std::string &word = token.text;
        auto argument = [&](const char *what) -> const Token & {
            if (i + 1 >= t.size()) throw error(token, word + " needs " + what);
            return t[++i];
        };
        auto melodic_only = [&]() {
            if (current.drums) throw error(token, "'" + word + "' belongs in a melodic track");
        };
        if (word == "|") {
            if (state_.bar_ticks == 0) throw error(token, "a bar line needs a meter");
            uint32_t into = (state_.time - state_.bar_start) % state_.bar_ticks;
            if (into != 0)
                throw error(token, "bar line " + std::to_string(into) + " ticks into a bar of " +
                                       std::to_string(state_.bar_ticks));
        } else if (word[0] == '$') {
            auto found = phrases_.find(word.substr(1));
            if (found == phrases_.end()) throw error(token, "unknown phrase '" + word.substr(1) + "'");
            play_lines(found->second, 0, found->second.size(), depth + 1);
        } else if (word.size() > 1 && word[0] == 'v' && parse_integer(word.substr(1))) {
            state_.velocity = parse_velocity(word.substr(1), token);
        } else if (std::any_of(std::begin(dynamics), std::end(dynamics),
                               [&](const Dynamic &d) { return word == d.word; })) {
            for (const Dynamic &d : dynamics)
                if (word == d.word) state_.velocity = d.velocity;
        } else if (word == "gate") {
            const Token &arg = argument("a percentage");
            auto value = parse_integer(arg.text);
            if (!value || *value < 1 || *value > 100) throw error(arg, "gate must be 1 to 100 percent");
            state_.gate = static_cast<int>(*value);
        } else if (word == "transpose") {
            const Token &arg = argument("a number of semitones");
            auto value = parse_integer(arg.text);
            if (!value || *value < -48 || *value > 48) throw error(arg, "transpose must be -48 to 48 semitones");
            state_.transpose = static_cast<int>(*value);
        } else if (word == "meter") {
            const Token &arg = argument("beats/unit");
            size_t slash = arg.text.find('/');
            auto count = parse_integer(arg.text.substr(0, slash == std::string::npos ? 0 : slash));
            if (slash == std::string::npos || !count || *count < 1 || *count > 32)
                throw error(arg, "meter is written as beats/unit, like 3/4");
            state_.bar_ticks = static_cast<uint32_t>(*count) * parse_length(arg.text.substr(slash), arg);
            state_.bar_start = state_.time;
        } else if (word == "tempo") {
            const Token &arg = argument("quarter notes a minute");
            auto value = parse_decimal(arg.text);
            if (!value || *value < 20 || *value > 400)
                throw error(arg, "tempo must be 20 to 400 quarter notes a minute");
            add_global(Kind::tempo, static_cast<int>(std::lround(60000000.0 / *value)), token);
        } else if (word == "rhythm") {
            const Token &arg = argument("'on' or 'off'");
            if (arg.text != "on" && arg.text != "off") throw error(arg, "rhythm is 'on' or 'off'");
            add_global(Kind::rhythm, arg.text == "on", token);
        } else if (word == "bendrange") {
            const Token &arg = argument("a number of semitones");
            auto value = parse_integer(arg.text);
            if (!value || *value < 1 || *value > 12) throw error(arg, "bend range must be 1 to 12 semitones");
            add_global(Kind::bend_range, static_cast<int>(*value), token);
        } else if (word == "instrument") {
            melodic_only();
            const Token &arg = argument("a timbre name");
            for (int voice : current.voices) set_instrument(arg, voice, arg.text);
        } else if (word == "kit" || word == "tune") {
            if (!current.drums) throw error(token, "'" + word + "' belongs in a drum track");
            if (i + 1 >= t.size()) throw error(token, word + " needs DRUM=" + (word == "kit" ? "TIMBRE" : "NOTE"));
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
            // A step every 32nd note or so, at least 8 steps, at most one a tick.
            uint32_t steps = std::max<uint32_t>(8, length / std::max<uint32_t>(1, division_ / 8));
            steps = std::min(steps, length);
            double from = state_.bend;
            for (uint32_t k = 1; k <= steps; ++k) {
                uint32_t tick = state_.time + static_cast<uint32_t>(uint64_t(length) * k / steps);
                add_bend(arg, tick, from + (*target - from) * k / steps);
            }
            state_.bend = *target;
        } else if (word == "r" || word.rfind("r/", 0) == 0 || word == "_" || word.rfind("_/", 0) == 0) {
            play_rest_or_hold(token);
        } else if (current.drums && drum_voice(word.substr(0, word.find_first_of("+=/@"))) >= 0) {
            play_drums(token);
        } else if (!current.drums && word[0] >= 'a' && word[0] <= 'g' &&
                   word.find_first_of("0123456789") != std::string::npos) {
            play_notes(token);
        } else if (word == "track" || word == "title" || word == "composer" || word == "division" ||
                   word == "repeat" || word == "end" || word == "define" || word == "timbre" ||
                   word == "bank") {
            throw error(token, "'" + word + "' starts a line of its own");
        } else if (current.drums && word[0] >= 'a' && word[0] <= 'g' &&
                   word.find_first_of("0123456789") != std::string::npos) {
            throw error(token, "a drum track plays bd, sd, tt, cy and hh, not '" + word + "'");
        } else if (!current.drums && drum_voice(word.substr(0, word.find_first_of("+=/@"))) >= 0) {
            throw error(token, "drum '" + word + "' in a melodic track");
        } else if (looks_like_note(word)) {
            throw error(token, "unknown note '" + word.substr(0, word.find_first_of("/@")) + "'");
        } else {
            throw error(token, "unknown word '" + word + "'");
        }
    }
}

void Compiler::add_global(Kind kind, int value, const Token &at) {
    Event event;
    event.kind = kind;
    event.tick = state_.time;
    event.value = value;
    event.sequence = sequence_++;
    event.where = at;
    globals_.push_back(event);
}

void Compiler::set_instrument(const Token &at, int voice, const std::string &name) {
    auto found = bank_.find(name);
    if (found == bank_.end()) throw error(at, "unknown timbre '" + name + "'");
    bool single_slot = voice > bass_drum_voice;
    if (found->second.one_operator && !single_slot)
        throw error(at, "timbre '" + name + "' has one operator; " +
                            (voice == bass_drum_voice ? std::string("the bass drum") : "voice " + std::to_string(voice)) +
                            " needs two");
    Event &event = add(Kind::timbre, state_.time, order_written, at);
    event.voice = voice;
    event.name = name;
    event.timbre = found->second.timbre;
}

void Compiler::add_bend(const Token &at, uint32_t tick, double semitones) {
    for (int voice : track().voices) {
        Event &event = add(Kind::bend, tick, order_written, at);
        event.voice = voice;
        event.semitones = semitones;
    }
    state_.bent = true;
}

void Compiler::play_notes(const Token &token) {
    std::string head, length_text, velocity_text;
    split_head(token, head, length_text, velocity_text);
    if (!length_text.empty()) state_.length = parse_length(length_text, token);
    int velocity = velocity_text.empty() ? state_.velocity : parse_velocity(velocity_text, token);
    std::vector<int> keys;
    size_t start = 0;
    while (true) {
        size_t plus = head.find('+', start);
        keys.push_back(parse_note(head.substr(start, plus - start), token));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    Track &current = track();
    if (keys.size() > current.voices.size())
        throw error(token, "a chord of " + std::to_string(keys.size()) + " notes on a track of " +
                               std::to_string(current.voices.size()) + " voice" +
                               (current.voices.size() == 1 ? "" : "s"));
    uint32_t sounding = std::max<uint32_t>(1, uint32_t(uint64_t(state_.length) * state_.gate / 100));
    state_.sounding.clear();
    for (size_t k = 0; k < keys.size(); ++k) {
        Event &on = add(Kind::note_on, state_.time, order_written, token);
        on.voice = current.voices[k];
        on.key = keys[k];
        on.velocity = velocity;
        Event &off = add(Kind::note_off, state_.time + sounding, order_off, token);
        off.voice = current.voices[k];
        off.key = keys[k];
        state_.sounding.push_back(current.events.size() - 1);
    }
    state_.time += state_.length;
}

void Compiler::play_drums(const Token &token) {
    std::string head, length_text, velocity_text;
    split_head(token, head, length_text, velocity_text);
    if (!length_text.empty()) state_.length = parse_length(length_text, token);
    int velocity = velocity_text.empty() ? state_.velocity : parse_velocity(velocity_text, token);
    uint32_t sounding = std::max<uint32_t>(1, uint32_t(uint64_t(state_.length) * state_.gate / 100));
    std::set<int> struck;
    size_t start = 0;
    while (true) {
        size_t plus = head.find('+', start);
        std::string part = head.substr(start, plus - start);
        size_t eq = part.find('=');
        int voice = drum_voice(part.substr(0, eq));
        if (voice < 0) throw error(token, "unknown drum '" + part.substr(0, eq) + "'");
        if (!struck.insert(voice).second) throw error(token, "drum '" + part.substr(0, eq) + "' struck twice at once");
        int key = 60;
        if (voice == bass_drum_voice) key = state_.bass_drum_key;
        if (voice == tom_voice) key = state_.tom_key;
        if (eq != std::string::npos) {
            if (voice != bass_drum_voice && voice != tom_voice)
                throw error(token, "only the bass drum and the tom-tom take a note");
            key = parse_note(part.substr(eq + 1), token);
        }
        Event &on = add(Kind::note_on, state_.time, order_written, token);
        on.voice = voice;
        on.key = key;
        on.velocity = velocity;
        Event &off = add(Kind::note_off, state_.time + sounding, order_off, token);
        off.voice = voice;
        off.key = key;
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    state_.sounding.clear();
    state_.time += state_.length;
}

// "r/LENGTH" is silence; "_/LENGTH" holds the notes just played for longer.
void Compiler::play_rest_or_hold(const Token &token) {
    bool hold = token.text[0] == '_';
    std::string length_text = token.text.substr(1);
    if (!length_text.empty()) state_.length = parse_length(length_text, token);
    state_.time += state_.length;
    if (!hold) {
        state_.sounding.clear();
        return;
    }
    if (state_.sounding.empty()) throw error(token, "'_' holds nothing: no note just before it");
    uint32_t gap = uint32_t(uint64_t(state_.length) * (100 - state_.gate) / 100);
    for (size_t index : state_.sounding) track().events[index].tick = state_.time - gap;
}

// Checks every event against the mode and the bend range in force at its
// tick, turns bends into values, and sends every voice's timbre again after
// each change of mode (a change of mode reloads every slot with its default).
void Compiler::settle() {
    std::stable_sort(globals_.begin(), globals_.end(),
                     [](const Event &a, const Event &b) { return a.tick < b.tick; });
    auto last_global = [&](Kind kind, uint32_t tick, int initial) {
        int value = initial;
        for (const Event &g : globals_)
            if (g.kind == kind && g.tick <= tick) value = g.value;
        return value;
    };
    auto rhythm_at = [&](uint32_t tick) { return last_global(Kind::rhythm, tick, start_rhythm_) != 0; };
    auto range_at = [&](uint32_t tick) { return last_global(Kind::bend_range, tick, start_range_.value_or(1)); };

    for (Track &t : tracks_) {
        for (Event &e : t.events) {
            bool rhythm = rhythm_at(e.tick);
            if (e.kind == Kind::note_on || e.kind == Kind::timbre || e.kind == Kind::bend) {
                if (t.drums && !rhythm)
                    throw error(e.where, "the drums play only while rhythm mode is on");
                if (!t.drums && rhythm && e.voice >= bass_drum_voice)
                    throw error(e.where, "voice " + std::to_string(e.voice) + " is the " +
                                             drum_words[e.voice - bass_drum_voice] +
                                             " while rhythm mode is on");
            }
            if (e.kind == Kind::bend) {
                int range = range_at(e.tick);
                if (std::fabs(e.semitones) > range + 1e-9)
                    throw error(e.where, "a bend of " + e.where.text.substr(0, e.where.text.find('/')) +
                                             " semitones is beyond the bend range of " + std::to_string(range));
                long value = 0x2000 + std::lround(e.semitones / range * 8192.0);
                e.value = static_cast<int>(std::clamp<long>(value, 0, 0x3FFF));
            }
        }
    }
    for (const Event &change : globals_) {
        if (change.kind != Kind::rhythm) continue;
        bool on = change.value != 0;
        for (Track &t : tracks_) {
            if (t.drums && !on) continue; // the drums wait for the next switch on
            std::vector<Event> resent;
            for (int voice : t.voices) {
                if (!t.drums && on && voice >= bass_drum_voice) continue;
                const Event *latest = nullptr;
                bool set_here = false;
                for (const Event &e : t.events) {
                    if (e.kind != Kind::timbre || e.voice != voice) continue;
                    if (e.tick < change.tick && (!latest || e.tick >= latest->tick)) latest = &e;
                    if (e.tick == change.tick) set_here = true;
                }
                if (!latest || set_here) continue;
                Event again = *latest;
                again.tick = change.tick;
                again.order = order_resend;
                again.sequence = sequence_++;
                resent.push_back(again);
            }
            t.events.insert(t.events.end(), resent.begin(), resent.end());
        }
    }
}

// -------------------------------------------------------------- song file --

void put_vlq(std::vector<uint8_t> &out, uint32_t value) {
    uint8_t bytes[5];
    int n = 0;
    bytes[n++] = value & 0x7F;
    while (value >>= 7) bytes[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (n) out.push_back(bytes[--n]);
}

void put_be(std::vector<uint8_t> &out, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

class TrackWriter {
  public:
    void channel(uint32_t tick, uint8_t status, std::initializer_list<uint8_t> data) {
        delta(tick);
        if (status != running_) bytes.push_back(status);
        running_ = status;
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    void meta(uint32_t tick, uint8_t type, const std::vector<uint8_t> &data) {
        delta(tick);
        bytes.push_back(0xFF);
        bytes.push_back(type);
        put_vlq(bytes, static_cast<uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        running_ = 0xFF; // the player keeps every status byte as the running status
    }
    void sub_event(uint32_t tick, uint16_t type, const std::vector<uint8_t> &data) {
        std::vector<uint8_t> body(std::begin(maker_id), std::end(maker_id));
        put_be(body, type, 2);
        body.insert(body.end(), data.begin(), data.end());
        meta(tick, 0x7F, body);
    }
    void text(uint32_t tick, uint8_t type, const std::string &text) {
        meta(tick, type, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void end(uint32_t tick) {
        delta(tick);
        bytes.insert(bytes.end(), {0xFF, 0x2F, 0x00});
    }
    std::vector<uint8_t> bytes;

  private:
    void delta(uint32_t tick) {
        put_vlq(bytes, tick - last_);
        last_ = tick;
    }
    uint32_t last_ = 0;
    uint8_t running_ = 0;
};

void write_timbre(TrackWriter &w, const Event &e) {
    w.text(e.tick, 0x04, e.name);
    std::vector<uint8_t> data{static_cast<uint8_t>(e.voice)};
    data.insert(data.end(), e.timbre.begin(), e.timbre.end());
    w.sub_event(e.tick, sub_timbre, data);
}

std::vector<uint8_t> Compiler::write_song() const {
    std::vector<std::vector<uint8_t>> chunks;

    TrackWriter conductor;
    // The first track's name is the piece: its title and composer.
    std::string piece = title_;
    if (!composer_.empty()) piece += (piece.empty() ? "" : " ") + ("(" + composer_ + ")");
    conductor.text(0, 0x03, piece);
    int start_tempo_us = static_cast<int>(std::lround(60000000.0 / start_bpm_));
    conductor.meta(0, 0x51, {uint8_t(start_tempo_us >> 16), uint8_t(start_tempo_us >> 8), uint8_t(start_tempo_us)});
    if (start_rhythm_) conductor.sub_event(0, sub_rhythm_mode, {1});
    if (start_range_) conductor.sub_event(0, sub_bend_range, {uint8_t(*start_range_)});
    uint32_t last = 0;
    for (const Event &g : globals_) {
        last = g.tick;
        if (g.kind == Kind::tempo)
            conductor.meta(g.tick, 0x51, {uint8_t(g.value >> 16), uint8_t(g.value >> 8), uint8_t(g.value)});
        if (g.kind == Kind::rhythm) conductor.sub_event(g.tick, sub_rhythm_mode, {uint8_t(g.value)});
        if (g.kind == Kind::bend_range) conductor.sub_event(g.tick, sub_bend_range, {uint8_t(g.value)});
    }
    conductor.end(last);
    chunks.push_back(conductor.bytes);

    for (const Track &t : tracks_) {
        std::vector<Event> events = t.events;
        std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            if (a.order != b.order) return a.order < b.order;
            return a.sequence < b.sequence;
        });
        TrackWriter w;
        w.text(0, 0x03, t.name);
        uint32_t end = t.end;
        for (const Event &e : events) {
            end = std::max(end, e.tick);
            uint8_t channel = static_cast<uint8_t>(e.voice);
            switch (e.kind) {
            case Kind::note_on:
                w.channel(e.tick, 0x90 | channel, {uint8_t(e.key), uint8_t(e.velocity)});
                break;
            case Kind::note_off:
                w.channel(e.tick, 0x80 | channel, {uint8_t(e.key), 0});
                break;
            case Kind::bend:
                w.channel(e.tick, 0xE0 | channel, {uint8_t(e.value & 0x7F), uint8_t(e.value >> 7)});
                break;
            case Kind::timbre:
                write_timbre(w, e);
                break;
            default:
                break;
            }
        }
        w.end(end);
        chunks.push_back(w.bytes);
    }

    std::vector<uint8_t> song{'M', 'T', 'h', 'd'};
    put_be(song, 6, 4);
    put_be(song, 1, 2);
    put_be(song, static_cast<uint32_t>(chunks.size()), 2);
    put_be(song, division_, 2);
    for (const std::vector<uint8_t> &chunk : chunks) {
        song.insert(song.end(), {'M', 'T', 'r', 'k'});
        put_be(song, static_cast<uint32_t>(chunk.size()), 4);
        song.insert(song.end(), chunk.begin(), chunk.end());
    }
    if (song.size() > largest_song)
        throw SourceError(file_, 0, 0, "the song comes to " + std::to_string(song.size()) +
                                           " bytes; the player takes at most 65535");
    // The player counts a wait between two events in 16 bits.
    SongListing listing = list_song(song);
    if (listing.longest_wait > 65535)
        throw SourceError(file_, 0, 0,
                          "a wait of " + std::to_string(listing.longest_wait) +
                              " ticks between two events; the player waits at most 65535");
    return song;
}

} // namespace

void read_bank(const std::string &path, const std::string &text, TimbreBank &bank) {
    for (const Line &line : split_lines(text)) {
        if (line.tokens[0].text != "timbre")
            throw SourceError(path, line.number, line.tokens[0].column,
                              "a bank holds only 'timbre' lines, not '" + line.tokens[0].text + "'");
        std::string name;
        NamedTimbre named = parse_timbre_line(path, line, name);
        if (bank.count(name) && bank[name].file == path)
            throw SourceError(path, line.number, line.tokens[1].column,
                              "timbre '" + name + "' is defined twice");
        bank[name] = named;
    }
}

std::vector<uint8_t> compile_score(const std::string &path, const std::string &text,
                                   const std::vector<std::string> &extra_banks) {
    Compiler compiler(path, text);
    return compiler.run(extra_banks);
}

std::vector<uint8_t> compile_score_file(const std::string &path,
                                        const std::vector<std::string> &extra_banks) {
    std::vector<uint8_t> bytes = read_file(path);
    return compile_score(path, std::string(bytes.begin(), bytes.end()), extra_banks);
}

} // namespace songtool
