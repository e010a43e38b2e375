// SPDX-License-Identifier: MIT
// Writes our MIDI fixtures into a folder, for the DOS tests to convert and
// play: write_midi_fixtures FOLDER (each as NAME.mid).
#include <cstdio>
#include <string>

#include "support/midi_fixtures.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: write_midi_fixtures FOLDER\n");
        return 2;
    }
    for (const auto &[name, bytes] : all_midi_fixtures()) {
        const std::string path = std::string(argv[1]) + "/" + name + ".mid";
        FILE *file = fopen(path.c_str(), "wb");
        if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
            fclose(file) != 0) {
            fprintf(stderr, "write_midi_fixtures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
