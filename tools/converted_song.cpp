#include "converted_song.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "song_file.h"

namespace songtool {

bool is_midi_file_name(const std::string &path) {
    std::string lower;
    for (char c : path)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string ending : {".mid", ".midi", ".kar", ".rmi"})
        if (lower.size() > ending.size() &&
            lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

ConvertedSong::ConvertedSong(const std::string &midi_path, const ImportOptions &options) {
    ImportOptions named = options;
    if (named.title.empty()) {
        const std::string name = midi_path.substr(midi_path.rfind('/') + 1);
        named.title = name.substr(0, name.rfind('.'));
    }
    ImportResult result = import_midi(read_file(midi_path), named);
    report_ = result.report;
    const char *tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/songtool-XXXXXX";
    if (!mkdtemp(folder.data()))
        throw std::runtime_error("cannot make a scratch folder for the converted song");
    folder_ = folder;
    path_ = folder_ + "/song.dat";
    write_file(path_, result.song);
}

ConvertedSong::~ConvertedSong() {
    if (!path_.empty()) unlink(path_.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
}

} // namespace songtool
