// SPDX-License-Identifier: MIT
#include "tools/score/score_reader.h"

#include <algorithm>
#include <cmath>

#include "tools/score/score_reading.h"

namespace songtool {

namespace score_reading {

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

Score Reader::run(const std::vector<std::string> &extra_banks) {
    for (const std::string &path : extra_banks) {
        std::vector<uint8_t> bytes = read_regular_file(path);
        read_bank(path, std::string(bytes.begin(), bytes.end()), bank_);
        score_.banks.push_back(path);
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
                bytes = read_regular_file(path);
            } catch (const SourceError &e) {
                throw error(line.tokens[1],
                            "cannot read bank '" + line.tokens[1].text + "': " + e.message);
            }
            read_bank(path, std::string(bytes.begin(), bytes.end()), bank_);
            score_.banks.push_back(path);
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

} // namespace score_reading

Score read_score(const std::string &path, const std::string &text,
                 const std::vector<std::string> &extra_banks) {
    return score_reading::Reader(path, text).run(extra_banks);
}

} // namespace songtool
