// SPDX-License-Identifier: MIT
#include "tools/song_files/song_listing.h"

#include <algorithm>
#include <stdexcept>

#include "player/song_reading.h"

namespace songtool {

namespace {

constexpr uint8_t end_of_track = 0x2F;

// One track read from its first event to its end-of-track event.
class TrackReader {
  public:
    TrackReader(const std::vector<uint8_t> &image, SongListing &listing, int track, uint32_t start,
                uint32_t end)
        : image_(image), listing_(listing), track_(track), cursor_(start), end_(end) {}

    // Returns the ticks of the track's events.
    std::vector<uint32_t> read();

  private:
    [[noreturn]] void fail(const std::string &message) const { throw std::runtime_error(message); }

    uint8_t at(uint32_t position) const {
        // A track that runs on past its chunk has lost its end-of-track
        // event: the player ends it there, having read into what follows.
        if (position >= end_)
            fail("track " + std::to_string(track_) + " runs past the end of its chunk at offset " +
                 std::to_string(position));
        return image_[position];
    }
    uint32_t read_vlq() {
        uint32_t value = 0;
        uint8_t byte;
        do {
            byte = at(cursor_++);
            value = value << 7 | (byte & 0x7F);
        } while (byte & 0x80);
        return value;
    }
    // As the player moves on by a length (its low 16 bits): never past the
    // chunk's end, so a length cannot wrap the cursor back into the track.
    void skip(uint32_t length) { cursor_ = std::min(cursor_ + (length & 0xFFFF), end_); }
    void count(const std::string &kind) {
        ++listing_.tracks[track_].events[kind];
        ++listing_.events[kind];
    }
    SettingInfo setting(int value) const {
        return {tick_, track_, static_cast<uint16_t>(event_), value, 0, 0};
    }

    void channel_event(uint8_t status);
    void meta_event();
    void sequencer_specific(uint16_t type, uint32_t data);

    const std::vector<uint8_t> &image_;
    SongListing &listing_;
    int track_;
    uint32_t cursor_;
    uint32_t end_;
    uint32_t tick_ = 0;
    uint32_t event_ = 0; // the offset of the event being read
    uint8_t status_ = 0;
    bool ended_ = false;
    std::string pending_name_;
};

std::vector<uint32_t> TrackReader::read() {
    std::vector<uint32_t> ticks;
    tick_ = read_vlq();
    // The loader takes the byte at the first event as the running status.
    status_ = at(cursor_);
    while (!ended_) {
        event_ = cursor_;
        ticks.push_back(tick_);
        uint8_t byte = at(cursor_);
        bool status_read = byte >= 0x80;
        if (status_read) {
            status_ = byte;
            ++cursor_;
        }
        switch (status_kind(status_)) {
        case StatusKind::system_exclusive:
            count("system exclusive");
            skip(read_vlq());
            break;
        case StatusKind::meta:
            meta_event();
            break;
        case StatusKind::channel:
            channel_event(status_);
            break;
        case StatusKind::no_data:
            // Under running status the data byte is passed over.
            count("other status");
            if (!status_read) skip(1);
            break;
        }
        // Times add up in 32 bits with wrap, as the player's do.
        if (!ended_) tick_ += read_vlq();
    }
    listing_.tracks[track_].end_tick = tick_;
    return ticks;
}

void TrackReader::channel_event(uint8_t status) {
    static const char *kinds[7] = {"note off",       "note on",        "key pressure",
                                   "control change", "program change", "channel pressure",
                                   "pitch bend"};
    int kind = (status >> 4) & 7;
    for (int i = 0; i < data_byte_count[kind]; ++i)
        at(cursor_ + i);
    count(kinds[kind]);
    listing_.tracks[track_].channels.insert(status & 0x0F);
    skip(data_byte_count[kind]);
}

void TrackReader::meta_event() {
    uint8_t type = at(cursor_);
    if (type == end_of_track) {
        count("end of track");
        ended_ = true;
        return;
    }
    if (type == 0x51) {
        // The player reads no length: a tempo is always three bytes.
        uint32_t p = cursor_ + 2;
        int32_t tempo = at(p) << 16 | at(p + 1) << 8 | at(p + 2);
        cursor_ = p + 3;
        count("tempo");
        listing_.tempos.push_back(setting(tempo));
        return;
    }
    ++cursor_;
    uint32_t length = read_vlq();
    uint32_t start = cursor_;
    if (type == 0x7F) {
        if (at(start) == maker_id[0] && at(start + 1) == maker_id[1] &&
            at(start + 2) == maker_id[2]) {
            uint16_t sub = static_cast<uint16_t>(at(start + 3) << 8 | at(start + 4));
            sequencer_specific(sub, start + 5);
        } else {
            count("other sequencer-specific");
        }
    } else if (type == 0x03 || type == 0x04) {
        std::string text;
        for (uint32_t i = 0; i < length; ++i)
            text += static_cast<char>(at(start + i));
        if (type == 0x03) {
            count("track name");
            if (listing_.tracks[track_].name.empty()) listing_.tracks[track_].name = text;
        } else {
            count("instrument name");
            pending_name_ = text;
        }
    } else {
        count("other meta");
    }
    skip(length);
}

void TrackReader::sequencer_specific(uint16_t type, uint32_t data) {
    if (type == sub_timbre) {
        count("timbre");
        InstrumentInfo instrument;
        instrument.tick = tick_;
        instrument.track = track_;
        instrument.offset = static_cast<uint16_t>(event_);
        instrument.voice = at(data);
        for (int i = 0; i < 28; ++i)
            instrument.timbre[i] = at(data + 1 + i);
        instrument.name = pending_name_;
        pending_name_.clear();
        listing_.instruments.push_back(instrument);
    } else if (type == sub_rhythm_mode) {
        count("rhythm mode");
        listing_.rhythm_modes.push_back(setting(at(data)));
    } else if (type == sub_bend_range) {
        count("bend range");
        listing_.bend_ranges.push_back(setting(at(data)));
    } else {
        count("other sequencer-specific");
    }
}

uint32_t header_be(const std::vector<uint8_t> &image, uint32_t position, int width) {
    if (position + width > image.size())
        throw std::runtime_error("the file is too short for its header and chunks");
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | image[position + i];
    return value;
}

} // namespace

SongListing list_song(const std::vector<uint8_t> &image) {
    SongListing listing;
    listing.bytes = image.size();
    if (image.size() > largest_song)
        throw std::runtime_error("the file has " + std::to_string(image.size()) +
                                 " bytes; the player takes at most 65535");
    if (image.size() < 14) throw std::runtime_error("the file is too short for a song header");
    uint32_t header_length = header_be(image, 4, 4);
    listing.format = static_cast<uint16_t>(header_be(image, 8, 2));
    listing.track_count = static_cast<int16_t>(header_be(image, 10, 2));
    listing.division = static_cast<uint16_t>(header_be(image, 12, 2));
    if (listing.track_count < 1 || listing.track_count > most_tracks) {
        // The player takes any header at face value; a count out of range
        // in a file that does not begin as a song file says it is none.
        if (!std::equal(image.begin(), image.begin() + 4, "MThd"))
            throw std::runtime_error("is not a song file");
        throw std::runtime_error("the player takes 1 to 16 tracks, not " +
                                 std::to_string(static_cast<uint16_t>(listing.track_count)));
    }
    listing.tracks.resize(listing.track_count);

    // Chunks lie where the loader finds them; the header of each must be
    // in the file.
    std::vector<uint32_t> ticks = {0};
    auto length_at = [&](uint32_t offset) { return header_be(image, offset, 4); };
    walk_chunks(static_cast<int16_t>(listing.track_count), first_chunk(header_length),
                static_cast<uint16_t>(image.size()), length_at,
                [&](int16_t track, uint16_t data, uint16_t end) {
                    std::vector<uint32_t> track_ticks =
                        TrackReader(image, listing, track, data, end).read();
                    ticks.insert(ticks.end(), track_ticks.begin(), track_ticks.end());
                    listing.end_tick = std::max(listing.end_tick, listing.tracks[track].end_tick);
                });
    std::sort(ticks.begin(), ticks.end());
    for (size_t i = 1; i < ticks.size(); ++i)
        listing.longest_wait = std::max(listing.longest_wait, ticks[i] - ticks[i - 1]);

    // In the order the player reaches them: by time, and among events of
    // the same time by track.
    auto by_tick = [](const auto &a, const auto &b) { return a.tick < b.tick; };
    std::stable_sort(listing.instruments.begin(), listing.instruments.end(), by_tick);
    for (auto *settings : {&listing.rhythm_modes, &listing.bend_ranges, &listing.tempos})
        std::stable_sort(settings->begin(), settings->end(), by_tick);
    return listing;
}

} // namespace songtool
