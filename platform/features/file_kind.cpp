// SPDX-License-Identifier: MIT
#include "platform/features/file_kind.h"

#include <cctype>
#include <cstdio>

namespace pc {

namespace {

bool starts_with(const std::vector<uint8_t> &bytes, size_t at, const char *text) {
    for (size_t i = 0; text[i] != 0; ++i)
        if (at + i >= bytes.size() || bytes[at + i] != static_cast<uint8_t>(text[i])) return false;
    return true;
}

// A sequencer-specific meta event (FF 7F, its variable length) that begins
// with the FM instruments' identifier 00 00 3F. The bytes are searched as
// they lie, which no chunk structure can hide an event from.
bool holds_fm_instrument_event(const std::vector<uint8_t> &bytes) {
    for (size_t i = 0; i + 2 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF || bytes[i + 1] != 0x7F) continue;
        size_t at = i + 2;
        for (int length_bytes = 0; at < bytes.size() && length_bytes < 4; ++length_bytes)
            if ((bytes[at++] & 0x80) == 0) break;
        if (at + 2 < bytes.size() && bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 0x3F)
            return true;
    }
    return false;
}

} // namespace

bool name_ends_with(const std::string &name, const std::string &ending) {
    if (name.size() < ending.size()) return false;
    for (size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - ending.size() + i])) !=
            std::tolower(static_cast<unsigned char>(ending[i])))
            return false;
    return true;
}

FileKind file_kind(const std::vector<uint8_t> &bytes, const std::string &name) {
    if (starts_with(bytes, 0, "MThd"))
        return holds_fm_instrument_event(bytes) ? FileKind::song : FileKind::midi;
    if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "RMID")) return FileKind::midi;
    if (starts_with(bytes, 0, "Vgm ")) return FileKind::vgm;
    if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) return FileKind::gzip_vgm;
    if (starts_with(bytes, 0, "DBRAWOPL")) return FileKind::dro;
    if (name_ends_with(name, ".imf") || name_ends_with(name, ".wlf")) return FileKind::imf;
    // Bytes of no known kind under a register log's name are taken for what
    // the name says, so that its reader says what is wrong with them.
    if (name_ends_with(name, ".vgm") || name_ends_with(name, ".vgz")) return FileKind::vgm;
    if (name_ends_with(name, ".dro")) return FileKind::dro;
    return FileKind::unknown;
}

FileKind file_kind_of(const std::string &path) {
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) return FileKind::unknown;
    std::vector<uint8_t> bytes(16);
    bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
    // Only a Standard MIDI File needs more than its first bytes.
    if (starts_with(bytes, 0, "MThd")) {
        uint8_t buffer[65536];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
    }
    fclose(file);
    return file_kind(bytes, path);
}

bool is_register_log(FileKind kind) {
    return kind == FileKind::vgm || kind == FileKind::gzip_vgm || kind == FileKind::dro ||
           kind == FileKind::imf;
}

const char *file_kind_text(FileKind kind) {
    switch (kind) {
    case FileKind::song:
        return "a song file";
    case FileKind::midi:
        return "a MIDI file";
    case FileKind::vgm:
        return "a VGM file";
    case FileKind::gzip_vgm:
        return "a compressed VGM file";
    case FileKind::dro:
        return "a DBRAWOPL capture";
    case FileKind::imf:
        return "an IMF file";
    case FileKind::unknown:
        break;
    }
    return "of no kind known";
}

} // namespace pc
