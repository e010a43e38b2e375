// SPDX-License-Identifier: MIT
#include "platform/web/song_bytes_kind.h"

#include <cstddef>

namespace web {

namespace {

bool has_instrument_event(const std::vector<uint8_t> &bytes) {
    for (size_t at = 0; at + 1 < bytes.size(); ++at) {
        if (bytes[at] != 0xFF || bytes[at + 1] != 0x7F) continue;
        // The event's length, a variable-length number, then the identifier.
        size_t cursor = at + 2;
        while (cursor < bytes.size() && bytes[cursor] & 0x80)
            ++cursor;
        ++cursor;
        if (cursor + 3 <= bytes.size() && bytes[cursor] == 0 && bytes[cursor + 1] == 0 &&
            bytes[cursor + 2] == 0x3F)
            return true;
    }
    return false;
}

} // namespace

SongBytesKind song_bytes_kind(const std::vector<uint8_t> &bytes) {
    if (bytes.size() < 4 || bytes[0] != 'M' || bytes[1] != 'T' || bytes[2] != 'h' ||
        bytes[3] != 'd')
        return SongBytesKind::song;
    return has_instrument_event(bytes) ? SongBytesKind::song : SongBytesKind::midi;
}

} // namespace web
