// SPDX-License-Identifier: MIT
#include "scratch_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

ScratchFolder::ScratchFolder() {
    std::error_code ignored;
    std::filesystem::create_directories(TESTS_SCRATCH_DIR, ignored);
    std::string pattern = std::string(TESTS_SCRATCH_DIR) + "/scratch-XXXXXX";
    if (mkdtemp(pattern.data())) folder_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::string ScratchFolder::write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    std::string at = path(name);
    if (FILE *file = fopen(at.c_str(), "wb")) {
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    return at;
}

std::string ScratchFolder::write(const std::string &name, const std::string &text) const {
    return write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<std::string> ScratchFolder::names() const {
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(folder_))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

std::string scratch_path(const std::string &name) {
    static const ScratchFolder process_folder;
    return process_folder.path(name);
}
