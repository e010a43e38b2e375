// SPDX-License-Identifier: MIT
#include "platform/web/playback.h"

#include "platform/web/register_log_playback.h"
#include "platform/web/song_playback.h"

namespace web {

std::unique_ptr<Playback> open_playback(std::vector<uint8_t> bytes) {
    if (bytes.size() >= 4 && bytes[0] == 'V' && bytes[1] == 'g' && bytes[2] == 'm' &&
        bytes[3] == ' ')
        return std::make_unique<RegisterLogPlayback>(bytes);
    return std::make_unique<SongPlayback>(std::move(bytes));
}

} // namespace web
