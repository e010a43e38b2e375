// SPDX-License-Identifier: MIT
#include "tools/register_logs/register_log.h"

#include <stdexcept>

#include "platform/features/file_kind.h"
#include "tools/register_logs/dro_file.h"
#include "tools/register_logs/gzip_data.h"
#include "tools/register_logs/imf_file.h"
#include "tools/register_logs/vgm_file.h"
#include "tools/song_files/song_file.h"

namespace songtool {

RegisterLog read_register_log(const std::string &path, uint32_t imf_rate) {
    const std::vector<uint8_t> bytes = read_file(path);
    switch (pc::file_kind(bytes, path)) {
    case pc::FileKind::vgm:
        return read_vgm(bytes);
    case pc::FileKind::gzip_vgm: {
        const std::vector<uint8_t> vgm = gunzip(bytes);
        if (pc::file_kind(vgm, "") != pc::FileKind::vgm)
            throw std::runtime_error("is compressed, but holds no VGM file");
        return read_vgm(vgm);
    }
    case pc::FileKind::dro:
        return read_dro(bytes);
    case pc::FileKind::imf:
        return read_imf(bytes, imf_rate != 0                      ? imf_rate
                               : pc::name_ends_with(path, ".wlf") ? 700
                                                                  : imf_rates[0]);
    default:
        break;
    }
    throw std::runtime_error("is no register log (VGM, DBRAWOPL or IMF)");
}

} // namespace songtool
