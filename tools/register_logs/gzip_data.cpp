// SPDX-License-Identifier: MIT
#include "tools/register_logs/gzip_data.h"

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace songtool {

std::vector<uint8_t> gunzip(const std::vector<uint8_t> &compressed, uint64_t limit) {
    z_stream stream{};
    // 16 above the window's bits: a gzip header and trailer, not zlib's.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw std::runtime_error("cannot start to uncompress it");
    std::vector<uint8_t> out;
    stream.next_in = const_cast<Bytef *>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    int result = Z_OK;
    uint8_t buffer[65536];
    while (result == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        if (out.size() > limit) {
            inflateEnd(&stream);
            throw std::runtime_error("uncompresses to more than " + std::to_string(limit >> 20) +
                                     " MiB");
        }
        // Input used up before the end of the stream: the file is cut short.
        if (result == Z_BUF_ERROR ||
            (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0))
            result = Z_DATA_ERROR;
    }
    const std::string reason = stream.msg ? stream.msg : "cut short";
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("is damaged compressed data (" + reason + ")");
    return out;
}

std::vector<uint8_t> gzip(const std::vector<uint8_t> &bytes) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, bytes.size()) + 32);
    stream.next_in = const_cast<Bytef *>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace songtool
