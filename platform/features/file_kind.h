// SPDX-License-Identifier: MIT
// What a file holds, told from its bytes rather than its name: a song file
// for the player, a MIDI file for the import, or a register log (a VGM
// capture, plain or gzip-compressed, a DBRAWOPL capture). Only an IMF file,
// which has no signature, is known by its name (.imf or .wlf, in any case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

enum class FileKind { song, midi, vgm, gzip_vgm, dro, imf, unknown };

// The kind of `bytes`, the whole file (a Standard MIDI File is a song file
// only when it holds an FM instrument event, which may lie anywhere in it;
// the other kinds are told from the first bytes); `name` decides for IMF,
// and for bytes of no known kind under a register log's name (.vgm, .vgz,
// .dro), which are then taken for what the name says: its reader refuses
// them, saying why.
FileKind file_kind(const std::vector<uint8_t> &bytes, const std::string &name);

// The kind of the file at `path`; unknown when it cannot be read.
FileKind file_kind_of(const std::string &path);

// True for the register logs, which the chip model renders alone.
bool is_register_log(FileKind kind);

// How a message names the kind: "a VGM file", "a MIDI file" ...
const char *file_kind_text(FileKind kind);

// Whether `name` ends in `ending`, with letters of either case.
bool name_ends_with(const std::string &name, const std::string &ending);

} // namespace pc
