#include "outputs.h"

#include <cerrno>
#include <cstring>

#include "vgm_output.h"

namespace pc {

namespace {

std::vector<std::string> split_list(const std::string &spec) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= spec.size()) {
        size_t comma = spec.find(',', start);
        if (comma == std::string::npos) comma = spec.size();
        items.push_back(spec.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

bool starts_with(const std::string &text, const char *prefix) {
    return text.compare(0, strlen(prefix), prefix) == 0;
}

} // namespace

OpenedOutputs open_outputs(const std::string &spec) {
    OpenedOutputs opened;
    for (const std::string &item : split_list(spec)) {
        if (item == "none") continue;
        if (starts_with(item, "vgm:") && item.size() > 4) {
            std::string path = item.substr(4);
            VgmOutput *vgm = VgmOutput::open(path.c_str());
            if (!vgm) {
                opened.error = "cannot create " + path + ": " + strerror(errno);
                break;
            }
            opened.outputs.emplace_back(vgm);
            continue;
        }
        opened.error = "unknown output '" + item + "'";
        break;
    }
    if (!opened.error.empty()) opened.outputs.clear();
    return opened;
}

} // namespace pc
