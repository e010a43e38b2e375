// SPDX-License-Identifier: MIT
// What songtool says on standard error of a MIDI file it imports: the
// warnings about the file, each on a line of its own, before what became
// of it, also when the import failed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace songtool {

inline void tell_warnings(const std::string &file, const std::vector<std::string> &warnings) {
    for (const std::string &w : warnings)
        fprintf(stderr, "songtool: %s: warning: %s\n", file.c_str(), w.c_str());
}

// A MIDI file that could not be imported (a MidiError or a SongTooLarge):
// its warnings, then why; the status songtool ends with.
template <class Error> int import_failed(const std::string &file, const Error &e) {
    tell_warnings(file, e.warnings);
    fprintf(stderr, "songtool: %s: %s\n", file.c_str(), e.what());
    return 1;
}

} // namespace songtool
