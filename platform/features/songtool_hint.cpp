// SPDX-License-Identifier: MIT
#include "platform/features/songtool_hint.h"

#include <unistd.h>

#include <cstdio>

#include "platform/features/file_kind.h"

namespace pc {

namespace {

bool hints = true; // a program's machine hints, a test's or a tool's does not
bool told = false;

} // namespace

void hint_at_songtool(const std::string &path) {
    // Advice for a person: on a terminal only, so that what scripts and
    // files take from the player's standard error stays the player's own.
    if (!hints || told || !isatty(STDERR_FILENO)) return;
    const FileKind kind = file_kind_of(path);
    if (kind == FileKind::midi) {
        fprintf(stderr,
                "tunbox: %s is a MIDI file without FM instruments; songtool play %s imports it\n",
                path.c_str(), path.c_str());
    } else if (is_register_log(kind)) {
        fprintf(stderr, "tunbox: %s is %s; songtool play %s plays it\n", path.c_str(),
                file_kind_text(kind), path.c_str());
    } else {
        return;
    }
    told = true;
}

void songtool_hint_reset() {
    hints = false;
    told = false;
}

} // namespace pc
