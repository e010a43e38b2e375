// SPDX-License-Identifier: MIT
#include "tools/midi_import/general_midi_bank.h"

#include <optional>

extern const char general_midi_bank_text[];

namespace songtool {

namespace {

std::optional<int> whole_number(const std::string &text) {
    const std::optional<long> value = parse_integer(text);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

class BankReader {
  public:
    BankReader(const std::string &path, GeneralMidiBank &bank) : path_(path), bank_(bank) {}
    void read(const std::string &text);

  private:
    SourceError error(const Token &at, const std::string &message) const {
        return SourceError(path_, at.line, at.column, message);
    }
    // "N" or "N-M", each 0 to 127.
    void numbers(const Token &word, std::vector<int> &into) const;
    DrumSound sound(const Token &word, const std::string &text) const;
    void program(const std::vector<Token> &words);
    void rhythm(const std::vector<Token> &words);
    void drum(const std::vector<Token> &words);

    std::string path_;
    GeneralMidiBank &bank_;
};

void BankReader::numbers(const Token &word, std::vector<int> &into) const {
    size_t dash = word.text.find('-', 1);
    const std::optional<int> first = whole_number(word.text.substr(0, dash));
    const std::optional<int> last =
        dash == std::string::npos ? first : whole_number(word.text.substr(dash + 1));
    if (!first || !last)
        throw error(word, "'" + word.text + "' is not a number or a range of numbers");
    if (*first < 0 || *last > 127 || *first > *last)
        throw error(word, "'" + word.text + "' is not within 0 to 127");
    for (int n = *first; n <= *last; ++n)
        into.push_back(n);
}

DrumSound BankReader::sound(const Token &word, const std::string &text) const {
    DrumSound result;
    size_t colon = text.find(':');
    std::string name = text.substr(0, colon);
    result.drum = drum_voice(name);
    if (result.drum < 0) result.timbre = name;
    if (colon != std::string::npos) {
        const std::optional<int> note = whole_number(text.substr(colon + 1));
        if (!note || *note < 0 || *note > 127)
            throw error(word, "'" + text + "' needs a note number from 0 to 127 after ':'");
        result.note = *note;
        if (result.drum > 6)
            throw error(word, "only the bass drum of rhythm mode takes a pitch, not " + name);
    } else if (result.drum < 0) {
        throw error(word, "the melodic sound '" + text + "' needs a pitch (" + text + ":NOTE)");
    }
    if (name.empty()) throw error(word, "'" + text + "' names no sound");
    return result;
}

void BankReader::program(const std::vector<Token> &words) {
    if (words.size() < 3) throw error(words[0], "program takes program numbers and a timbre");
    std::vector<int> programs;
    for (size_t i = 1; i + 1 < words.size(); ++i)
        numbers(words[i], programs);
    for (int p : programs)
        bank_.programs[static_cast<size_t>(p)] = words.back().text;
}

void BankReader::rhythm(const std::vector<Token> &words) {
    if (words.size() < 2) throw error(words[0], "rhythm takes drum=timbre pairs");
    for (size_t i = 1; i < words.size(); ++i) {
        size_t eq = words[i].text.find('=');
        int drum = eq == std::string::npos ? -1 : drum_voice(words[i].text.substr(0, eq));
        if (drum >= 0) drum -= bass_drum_voice;
        if (drum < 0 || eq + 1 == words[i].text.size())
            throw error(words[i], "'" + words[i].text + "' is not bd, sd, tt, cy or hh = a timbre");
        bank_.rhythm_timbres[static_cast<size_t>(drum)] = words[i].text.substr(eq + 1);
    }
}

void BankReader::drum(const std::vector<Token> &words) {
    if (words.size() < 3) throw error(words[0], "drum takes keys and their sounds");
    std::vector<int> keys;
    PercussionKey key;
    key.defined = true;
    bool melodic = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string &text = words[i].text;
        size_t eq = text.find('=');
        if (eq == std::string::npos) {
            numbers(words[i], keys);
            continue;
        }
        const std::string setting = text.substr(0, eq);
        const std::string value = text.substr(eq + 1);
        const std::optional<int> number = whole_number(value);
        if (setting == "rhythm") {
            size_t start = 0;
            while (start <= value.size()) {
                size_t comma = value.find(',', start);
                if (comma == std::string::npos) comma = value.size();
                key.rhythm.push_back(sound(words[i], value.substr(start, comma - start)));
                start = comma + 1;
            }
        } else if (setting == "melodic") {
            key.melodic = sound(words[i], value);
            if (key.melodic.drum >= 0)
                throw error(words[i], "a melodic sound is a timbre:note, not a drum");
            melodic = true;
        } else if (setting == "ring") {
            if (!number || *number < 1 || *number > 10000)
                throw error(words[i], "ring takes milliseconds, 1 to 10000");
            key.ring_seconds = *number / 1000.0;
        } else if (setting == "level") {
            if (!number || *number < -40 || *number > 20)
                throw error(words[i], "level takes decibels, -40 to 20");
            key.level_db = *number;
        } else {
            throw error(words[i],
                        "a drum takes rhythm=, melodic=, ring= and level=, not '" + setting + "='");
        }
    }
    if (keys.empty()) throw error(words[0], "drum names no key");
    if (!melodic) throw error(words[0], "a drum needs its melodic sound (melodic=timbre:note)");
    for (int k : keys)
        bank_.percussion[static_cast<size_t>(k)] = key;
}

void BankReader::read(const std::string &text) {
    for (const Line &line : split_lines(text)) {
        const std::vector<Token> &words = line.tokens;
        const std::string &what = words[0].text;
        if (what == "timbre")
            add_timbre_line(path_, line, bank_.timbres);
        else if (what == "program")
            program(words);
        else if (what == "rhythm")
            rhythm(words);
        else if (what == "drum")
            drum(words);
        else
            throw error(words[0],
                        "a General MIDI bank holds timbre, program, rhythm and drum lines, not '" +
                            what + "'");
    }
}

} // namespace

void read_general_midi_bank(const std::string &path, const std::string &text,
                            GeneralMidiBank &bank) {
    BankReader(path, bank).read(text);
}

void check_general_midi_bank(const std::string &path, const GeneralMidiBank &bank) {
    auto fail = [&](const std::string &message) { return SourceError(path, 0, 0, message); };
    auto timbre = [&](const std::string &name, bool one_operator, const std::string &user) {
        auto found = bank.timbres.find(name);
        if (found == bank.timbres.end())
            throw fail(user + " names the timbre '" + name + "', which the bank does not define");
        if (found->second.one_operator != one_operator)
            throw fail(user + " needs a timbre of " +
                       (one_operator ? "one operator" : "two operators") + ", and '" + name +
                       "' has " + (one_operator ? "two" : "one"));
    };
    for (size_t p = 0; p < 128; ++p) {
        if (bank.programs[p].empty()) throw fail("program " + std::to_string(p) + " has no timbre");
        timbre(bank.programs[p], false, "program " + std::to_string(p));
    }
    for (size_t d = 0; d < drum_count; ++d) {
        const std::string user = std::string("the rhythm drum ") + drum_names[d];
        if (bank.rhythm_timbres[d].empty()) throw fail(user + " has no timbre");
        timbre(bank.rhythm_timbres[d], d != 0, user);
    }
    for (size_t k = 0; k < 128; ++k) {
        const PercussionKey &key = bank.percussion[k];
        if (!key.defined) continue;
        const std::string user = "the percussion key " + std::to_string(k);
        for (const DrumSound &s : key.rhythm)
            if (s.drum < 0) timbre(s.timbre, false, user);
        timbre(key.melodic.timbre, false, user);
    }
}

const GeneralMidiBank &builtin_general_midi_bank() {
    static const GeneralMidiBank bank = [] {
        GeneralMidiBank b;
        read_general_midi_bank("general-midi.bank", general_midi_bank_text, b);
        check_general_midi_bank("general-midi.bank", b);
        return b;
    }();
    return bank;
}

GeneralMidiBank general_midi_bank(const std::vector<std::string> &overrides) {
    GeneralMidiBank bank = builtin_general_midi_bank();
    for (const std::string &path : overrides) {
        std::vector<uint8_t> bytes = read_regular_file(path);
        read_general_midi_bank(path, std::string(bytes.begin(), bytes.end()), bank);
        check_general_midi_bank(path, bank);
    }
    return bank;
}

} // namespace songtool
