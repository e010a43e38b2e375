// SPDX-License-Identifier: MIT
// The words of a track's lines that sound or mark, played into its events.
#include <algorithm>
#include <set>

#include "tools/score/score_reading.h"

namespace songtool::score_reading {

namespace {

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

struct Dynamic {
    const char *word;
    int velocity;
};
// The player takes a velocity as the voice's volume, which scales the
// carrier's loudness linearly in 0.75 dB steps: 127 is full, 64 about 24 dB
// down. The marks therefore sit in the upper half.
constexpr Dynamic dynamics[] = {{"ppp", 72}, {"pp", 82}, {"p", 92},   {"mp", 100},
                                {"mf", 108}, {"f", 116}, {"ff", 122}, {"fff", 127}};

// The words that start a line of their own.
bool starts_a_line(const std::string &word) {
    for (const char *own :
         {"track", "title", "composer", "division", "repeat", "end", "define", "timbre", "bank"})
        if (word == own) return true;
    return false;
}

} // namespace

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
    if (midi < lowest_key || midi > highest_key)
        throw error(at, "note '" + text + "' is MIDI " + std::to_string(midi) +
                            "; the chip plays MIDI " + std::to_string(lowest_key) + " to " +
                            std::to_string(highest_key));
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

} // namespace songtool::score_reading
