// SPDX-License-Identifier: MIT
// A MIDI file made into a song file for one run of the player: `songtool
// play` and `songtool render` take MIDI files through the import converter
// into a scratch folder of their own, removed again when done.
#pragma once

#include <string>

#include "tools/midi_import/midi_import.h"
#include "tools/song_files/temporary_output.h"

namespace songtool {

// Whether a file is taken as a MIDI file to import by its name: .mid, .midi,
// .kar or .rmi, in any case. (A song file is a MIDI file too, by its bytes.)
bool is_midi_file_name(const std::string &path);

class ConvertedSong {
  public:
    // Imports the file; throws as import_midi does, or std::runtime_error
    // when no scratch folder can be made.
    ConvertedSong(const std::string &midi_path, const ImportOptions &options = {});

    const std::string &path() const { return file_.path; }
    const ImportReport &report() const { return report_; }

  private:
    TemporaryOutput file_{".dat"};
    ImportReport report_;
};

} // namespace songtool
