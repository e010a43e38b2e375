// SPDX-License-Identifier: MIT
#include "outputs.h"

#include <fcntl.h>

#include <cstdlib>
#include <cstring>

#include "chip_output.h"
#include "platform/host/new_file_check.h"
#include "platform/host/output_file.h"
#include "sound_device_sink.h"
#include "sound_file_sink.h"
#include "vgm_output.h"
#include "wav_file_sink.h"

namespace pc {

namespace {

std::vector<std::string> split_list(const std::string &output_list) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= output_list.size()) {
        size_t comma = output_list.find(',', start);
        if (comma == std::string::npos) comma = output_list.size();
        items.push_back(output_list.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

bool starts_with(const std::string &text, const char *prefix) {
    return text.compare(0, strlen(prefix), prefix) == 0;
}

enum class Kind { sound, wav, flac, vgm, wav_stream, raw, none };

struct Item {
    Kind kind;
    std::string path;    // of a file output
    int descriptor = -1; // of a stream
};

constexpr const char *stream_prefix = "wav-stream:";

// The open descriptor of a stream's item ("wav-stream:3"), or -1 and
// `error` set.
int stream_descriptor(const std::string &text, std::string &error) {
    const std::string number = text.substr(strlen(stream_prefix));
    char *end = nullptr;
    const long fd = strtol(number.c_str(), &end, 10);
    if (number.empty() || *end != 0 || fd < 0 || fd > 1 << 20) {
        error = text + " needs the number of an open descriptor (wav-stream:FD)";
        return -1;
    }
    if (fcntl(static_cast<int>(fd), F_GETFD) < 0 || fd <= 2) {
        error = text + ": descriptor " + number + " is not open beside the standard ones";
        return -1;
    }
    return static_cast<int>(fd);
}

// Reads the whole list before anything is opened; false (and `error` set)
// for an unknown output, two that name the same file or one that is the
// song file being played.
bool parse_list(const std::string &output_list, std::vector<Item> &items, std::string &error,
                const std::string &song = "") {
    if (output_list.empty()) {
        error = "TUNBOX_OUTPUT is empty";
        return false;
    }
    for (const std::string &text : split_list(output_list)) {
        Item item{Kind::none, {}};
        if (text == "sound") {
            item.kind = Kind::sound;
        } else if (text == "raw") {
            item.kind = Kind::raw;
        } else if (starts_with(text, stream_prefix)) {
            item = {Kind::wav_stream, {}, stream_descriptor(text, error)};
            if (item.descriptor < 0) return false;
        } else if (text != "none") {
            const struct {
                const char *prefix;
                Kind kind;
            } files[] = {{"wav:", Kind::wav}, {"flac:", Kind::flac}, {"vgm:", Kind::vgm}};
            bool known = false;
            for (const auto &file : files)
                if (starts_with(text, file.prefix) && text.size() > strlen(file.prefix)) {
                    item = {file.kind, text.substr(strlen(file.prefix))};
                    known = true;
                }
            if (!known) {
                if (text.empty())
                    error = "TUNBOX_OUTPUT has an empty item";
                else if (text == "wav:" || text == "flac:" || text == "vgm:")
                    error = text + " needs a file name (" + text + "FILE)";
                else
                    error = "unknown output '" + text + "'";
                return false;
            }
        }
        for (const Item &earlier : items)
            if (!item.path.empty() && !earlier.path.empty() &&
                same_output_file(earlier.path, item.path)) {
                error = "two outputs name the same file, " + item.path;
                return false;
            }
        if (!item.path.empty() && !song.empty() && same_output_file(song, item.path)) {
            error = "an output names the song file, " + item.path;
            return false;
        }
        items.push_back(item);
    }
    return true;
}

} // namespace

OpenedOutputs open_outputs(const std::string &output_list, const std::string &song) {
    OpenedOutputs opened;
    std::vector<Item> items;
    if (!parse_list(output_list, items, opened.error, song)) return opened;
    // Every sound output shares one chip model, and one output stage.
    bool raw = false;
    for (const Item &item : items)
        raw = raw || item.kind == Kind::raw;
    std::unique_ptr<ChipOutput> chip;
    auto add_sink = [&](std::unique_ptr<SampleSink> sink) {
        if (!chip) chip = std::make_unique<ChipOutput>(raw);
        chip->add_sink(std::move(sink));
    };
    for (const Item &item : items) {
        if (item.kind == Kind::none || item.kind == Kind::raw) continue;
        if (item.kind == Kind::sound) {
            auto device = open_sound_device(opened.error);
            if (!device) break;
            add_sink(std::move(device));
            opened.real_time = true;
        } else if (item.kind == Kind::vgm) {
            std::unique_ptr<VgmOutput> vgm = VgmOutput::open(item.path, opened.error);
            if (!vgm) break;
            opened.outputs.push_back(std::move(vgm));
        } else if (item.kind == Kind::wav_stream) {
            add_sink(open_wav_stream(item.descriptor,
                                     "descriptor " + std::to_string(item.descriptor),
                                     chip_sample_rate));
        } else {
            auto format = item.kind == Kind::wav ? SoundFileFormat::wav : SoundFileFormat::flac;
            auto file = open_sound_file(item.path, format, opened.error);
            if (!file) break;
            add_sink(std::move(file));
        }
    }
    if (chip) opened.outputs.push_back(std::move(chip));
    if (!opened.error.empty()) {
        // What was opened before the failure is dropped: no earlier file is touched.
        opened.outputs.clear();
        opened.real_time = false;
    }
    return opened;
}

std::string outputs_problem(const std::string &output_list, const std::string &folder) {
    std::vector<Item> items;
    std::string error;
    if (!parse_list(output_list, items, error)) return error;
    for (const Item &item : items) {
        if (item.kind == Kind::sound) {
            error = sound_device_problem();
        } else if (!item.path.empty()) {
            std::string path =
                item.path[0] == '/' || folder.empty() ? item.path : folder + "/" + item.path;
            std::string why = why_file_cannot_be_made(path);
            if (!why.empty()) error = "cannot create " + item.path + ": " + why;
        }
        if (!error.empty()) break;
    }
    return error;
}

std::string output_advice(const std::string &problem) {
    // Short, so that the sound device's own reason and the advice fit in the
    // two rows below the menu's prompt on an 80 by 24 terminal; the usage
    // text lists the outputs.
    return problem + "; choose another with TUNBOX_OUTPUT (see tunbox --help)";
}

} // namespace pc
