// SPDX-License-Identifier: MIT
#include "tools/song_files/song_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/host/new_file_check.h"
#include "platform/host/output_file.h"

namespace songtool {

const std::array<uint8_t, operator_field_count> operator_field_max = {3,  15, 7, 15, 15, 1, 15,
                                                                      15, 63, 1, 1,  1,  1, 3};

const std::array<const char *, operator_field_count> operator_field_names = {
    "key scale level", "multiple",       "feedback",  "attack",       "sustain level",
    "sustaining",      "decay",          "release",   "output level", "tremolo",
    "vibrato",         "key scale rate", "modulated", "wave"};

Timbre make_timbre(const OperatorValues &modulator, const OperatorValues &carrier) {
    Timbre timbre{};
    for (int i = 0; i < 13; ++i) {
        timbre[i] = modulator[i];
        timbre[13 + i] = carrier[i];
    }
    timbre[26] = modulator[wave];
    timbre[27] = carrier[wave];
    return timbre;
}

OperatorValues timbre_modulator(const Timbre &timbre) {
    OperatorValues values{};
    for (int i = 0; i < 13; ++i)
        values[i] = timbre[i];
    values[wave] = timbre[26];
    return values;
}

OperatorValues timbre_carrier(const Timbre &timbre) {
    OperatorValues values{};
    for (int i = 0; i < 13; ++i)
        values[i] = timbre[13 + i];
    values[wave] = timbre[27];
    return values;
}

int drum_voice(const std::string &name) {
    for (int d = 0; d < drum_count; ++d)
        if (name == drum_names[d]) return bass_drum_voice + d;
    return -1;
}

namespace {

std::string place(const std::string &file, int line, int column) {
    std::string text = file;
    if (line > 0) {
        text += ":" + std::to_string(line);
        if (column > 0) text += ":" + std::to_string(column);
    }
    return text;
}

// The longest word of a source that a message quotes whole.
constexpr size_t longest_quoted = 40;

// The message with every quoted word (no space in it) longer than
// longest_quoted cut to its beginning: a word of megabytes is no help on a
// terminal.
std::string with_short_quotes(const std::string &message) {
    std::string text;
    size_t at = 0;
    for (;;) {
        size_t open = message.find('\'', at);
        size_t close = open == std::string::npos ? open : message.find('\'', open + 1);
        if (close == std::string::npos) break;
        if (message.find(' ', open) < close) {
            // Prose between an apostrophe and a quote: the word starts later.
            text.append(message, at, open + 1 - at);
            at = open + 1;
            continue;
        }
        text.append(message, at, open + 1 - at);
        if (close - open - 1 > longest_quoted)
            text.append(message, open + 1, longest_quoted).append("...");
        else
            text.append(message, open + 1, close - open - 1);
        text += '\'';
        at = close + 1;
    }
    return text.append(message, at, std::string::npos);
}

} // namespace

SourceError::SourceError(const std::string &file_, int line_, int column_,
                         const std::string &message_)
    : std::runtime_error(place(file_, line_, column_) + ": " + with_short_quotes(message_)),
      file(file_), line(line_), column(column_), message(with_short_quotes(message_)) {}

std::vector<uint8_t> read_file(const std::string &path) {
    const SourceError too_large(path, 0, 0,
                                "holds more than " + std::to_string(largest_input) +
                                    " bytes, more than the song tools read");
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) throw SourceError(path, 0, 0, strerror(EISDIR));
        if (S_ISREG(info.st_mode) && uint64_t(info.st_size) > largest_input) throw too_large;
    }
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) throw SourceError(path, 0, 0, strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got;
    while (bytes.size() <= largest_input && (got = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    bool failed = ferror(file);
    fclose(file);
    if (failed) throw SourceError(path, 0, 0, "cannot be read");
    if (bytes.size() > largest_input) throw too_large;
    return bytes;
}

std::vector<uint8_t> read_regular_file(const std::string &path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw SourceError(path, 0, 0, pc::why_not_a_file(info.st_mode));
    return read_file(path);
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::string error;
    std::unique_ptr<pc::OutputFile> file = pc::OutputFile::create(path, error);
    if (!file) throw WriteError(error);
    file->write(bytes.data(), bytes.size());
    if (!file->commit()) throw WriteError(file->failure());
}

} // namespace songtool
