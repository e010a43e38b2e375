// Song files for the player's tests: the bytes of a header and of chunks,
// images of exactly their size, and a scratch folder to write files to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "player/song_image.h"

using Bytes = std::vector<uint8_t>;

inline void put_be16(Bytes &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

inline void put_be32(Bytes &b, uint32_t v) {
    put_be16(b, static_cast<uint16_t>(v >> 16));
    put_be16(b, static_cast<uint16_t>(v));
}

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The 14-byte header, then `padding` bytes (for a header length above 6).
inline Bytes header(uint16_t tracks, uint32_t header_length = 6, uint16_t ticks_per_quarter = 96,
                    size_t padding = 0, const char *id = "MThd") {
    Bytes b(id, id + 4);
    put_be32(b, header_length);
    put_be16(b, 1);
    put_be16(b, tracks);
    put_be16(b, ticks_per_quarter);
    b.insert(b.end(), padding, 0);
    return b;
}

// A chunk whose length field says `length`, followed by `data`.
inline Bytes chunk_claiming(uint32_t length, const Bytes &data, const char *id = "MTrk") {
    Bytes b(id, id + 4);
    put_be32(b, length);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline Bytes chunk(const Bytes &data, const char *id = "MTrk") {
    return chunk_claiming(static_cast<uint32_t>(data.size()), data, id);
}

// A track that ends at once: delta 0, end of track.
inline const Bytes end_only = {0x00, 0xFF, 0x2F, 0x00};

// A well-formed song of one track, padded (after its end of track, inside
// the chunk) to `size` bytes in all.
inline Bytes song_of_size(size_t size) {
    Bytes data = end_only;
    data.resize(size - 22, 0);
    return join({header(1), chunk(data)});
}

// A song image over a copy of `bytes` in a heap block of exactly their size,
// so that the address sanitizer sees any read past the end.
class ExactImage {
  public:
    explicit ExactImage(const Bytes &bytes)
        : block_(new uint8_t[bytes.empty() ? 1 : bytes.size()]), length_(bytes.size()) {
        std::copy(bytes.begin(), bytes.end(), block_.get());
    }
    SongImage image() const { return {block_.get(), static_cast<uint16_t>(length_)}; }

  private:
    std::unique_ptr<uint8_t[]> block_;
    size_t length_;
};

// A folder of its own under the build tree, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = std::string(PLAYER_SCRATCH_DIR) + "/scratch-XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // The path of `name` in the folder, whether or not it exists.
    std::string path(const std::string &name) const { return path_ + "/" + name; }

    std::string write(const std::string &name, const Bytes &bytes) const {
        std::string at = path(name);
        FILE *file = fopen(at.c_str(), "wb");
        if (file) {
            if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
        return at;
    }

  private:
    std::string path_;
};
