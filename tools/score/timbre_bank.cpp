// SPDX-License-Identifier: MIT
#include "tools/score/timbre_bank.h"

namespace songtool {

// The modulator's 14 operator values (the 13 of the timbre, then its
// wave), and the carrier's.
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

void add_timbre_line(const std::string &path, const Line &line, TimbreBank &bank) {
    std::string name;
    NamedTimbre named = parse_timbre_line(path, line, name);
    if (bank.count(name) && bank[name].file == path)
        throw SourceError(path, line.number, line.tokens[1].column,
                          "timbre '" + name + "' is defined twice");
    bank[name] = named;
}

void read_bank(const std::string &path, const std::string &text, TimbreBank &bank) {
    for (const Line &line : split_lines(text)) {
        if (line.tokens[0].text != "timbre")
            throw SourceError(path, line.number, line.tokens[0].column,
                              "a bank holds only 'timbre' lines, not '" + line.tokens[0].text +
                                  "'");
        add_timbre_line(path, line, bank);
    }
}

} // namespace songtool
