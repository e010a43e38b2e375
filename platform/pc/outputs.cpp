#include "outputs.h"

#include <cerrno>
#include <cstring>

#include "chip_output.h"
#include "sound_device_sink.h"
#include "sound_file_sink.h"
#include "vgm_output.h"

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

} // namespace

std::string cannot_create(const std::string &path, int error) {
    return "cannot create " + path + ": " + strerror(error);
}

OpenedOutputs open_outputs(const std::string &output_list) {
    OpenedOutputs opened;
    if (output_list.empty()) {
        opened.error = "TUNBOX_OUTPUT is empty";
        return opened;
    }
    // Every sound output shares one chip model.
    std::unique_ptr<ChipOutput> chip;
    auto add_sink = [&](std::unique_ptr<SampleSink> sink) {
        if (!chip) chip = std::make_unique<ChipOutput>();
        chip->add_sink(std::move(sink));
    };
    for (const std::string &item : split_list(output_list)) {
        if (item == "none") continue;
        if (item == "sound") {
            auto device = open_sound_device(opened.error);
            if (!device) break;
            add_sink(std::move(device));
            opened.real_time = true;
            continue;
        }
        bool wav = starts_with(item, "wav:"), flac = starts_with(item, "flac:");
        if ((wav || flac) && item.size() > (wav ? 4u : 5u)) {
            auto file =
                open_sound_file(item.substr(wav ? 4 : 5),
                                wav ? SoundFileFormat::wav : SoundFileFormat::flac, opened.error);
            if (!file) break;
            add_sink(std::move(file));
            continue;
        }
        if (starts_with(item, "vgm:") && item.size() > 4) {
            std::string path = item.substr(4);
            std::unique_ptr<VgmOutput> vgm = VgmOutput::open(path.c_str());
            if (!vgm) {
                opened.error = cannot_create(path, errno);
                break;
            }
            opened.outputs.push_back(std::move(vgm));
            continue;
        }
        if (item.empty())
            opened.error = "TUNBOX_OUTPUT has an empty item";
        else if (item == "wav:" || item == "flac:" || item == "vgm:")
            opened.error = item + " needs a file name (" + item + "FILE)";
        else
            opened.error = "unknown output '" + item + "'";
        break;
    }
    if (chip) opened.outputs.push_back(std::move(chip));
    if (!opened.error.empty()) {
        opened.outputs.clear();
        opened.real_time = false;
    }
    return opened;
}

} // namespace pc
