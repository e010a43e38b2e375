// SPDX-License-Identifier: MIT
#include "tools/midi_import/midi_file.h"

#include <algorithm>
#include <cstring>

namespace songtool {

namespace {

std::string at_byte(size_t offset) { return "at byte " + std::to_string(offset); }

std::string hex(unsigned value) {
    char text[8];
    snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

uint32_t be32(const std::vector<uint8_t> &b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}
uint16_t be16(const std::vector<uint8_t> &b, size_t at) {
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

bool has_id(const std::vector<uint8_t> &b, size_t at, size_t end, const char *id) {
    return at + 4 <= end && memcmp(&b[at], id, 4) == 0;
}

bool printable_id(const std::vector<uint8_t> &b, size_t at) {
    for (size_t i = at; i < at + 4; ++i)
        if (b[i] < 0x20 || b[i] > 0x7E) return false;
    return true;
}

// A file cut short or damaged can give the same warning thousands of times;
// the first few of each track are told, then how many more there were.
constexpr int warnings_kept = 20;

struct TrackCursor;

class Reader {
  public:
    Reader(const std::vector<uint8_t> &bytes) : b_(bytes), end_(bytes.size()) {}
    MidiFile read();

  private:
    void find_header();
    void read_track(size_t start, size_t stop, MidiTrack &track);
    // The steps of one event: its delta time and status, then its body by
    // kind. False when the track's reading stops there.
    bool read_event_start(TrackCursor &t, MidiEvent &event);
    bool read_channel_event(TrackCursor &t, MidiEvent &event, MidiTrack &track);
    bool read_meta_or_exclusive(TrackCursor &t, MidiEvent &event, MidiTrack &track);
    void pass_stray_status(TrackCursor &t, const MidiEvent &event);
    // A variable-length quantity of at most four bytes at p, before stop;
    // false when it runs off or is longer.
    bool read_quantity(size_t &p, size_t stop, uint32_t &value) const;
    void warn(const std::string &text);
    // Gives the file up, with the warnings told so far.
    [[noreturn]] void fail(size_t offset, const std::string &message) const;

    const std::vector<uint8_t> &b_;
    size_t base_ = 0; // where the MThd chunk begins
    size_t end_;      // where the MIDI data ends (the RIFF data chunk's end)
    MidiFile file_;
    int warnings_dropped_ = 0;
};

void Reader::warn(const std::string &text) {
    if (static_cast<int>(file_.warnings.size()) < warnings_kept)
        file_.warnings.push_back(text);
    else
        ++warnings_dropped_;
}

void Reader::fail(size_t offset, const std::string &message) const {
    throw MidiError(offset, message, file_.warnings);
}

bool Reader::read_quantity(size_t &p, size_t stop, uint32_t &value) const {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= stop) return false;
        uint8_t byte = b_[p++];
        value = value << 7 | (byte & 0x7F);
        if (byte < 0x80) return true;
    }
    return false;
}

// The header is at the start, inside a RIFF RMID wrapper's data chunk, or
// after a few bytes of something else (a file transfer's header).
void Reader::find_header() {
    if (has_id(b_, 0, end_, "RIFF")) {
        if (end_ < 12 || memcmp(&b_[8], "RMID", 4) != 0)
            fail(8, "a RIFF file that is not a RIFF MIDI (RMID) file");
        size_t p = 12;
        while (p + 8 <= b_.size() && !has_id(b_, p, b_.size(), "data")) {
            uint32_t length = le32(b_, p + 4);
            p += 8 + length + (length & 1);
        }
        if (p + 8 > b_.size()) fail(12, "a RIFF MIDI file without a data chunk");
        uint32_t length = le32(b_, p + 4);
        base_ = p + 8;
        end_ = std::min<size_t>(b_.size(), base_ + length);
        if (base_ + length > b_.size())
            warn(at_byte(p) + ": the RIFF data chunk runs past the end of the file");
    }
    if (has_id(b_, base_, end_, "MThd")) return;
    const size_t search = std::min<size_t>(end_, base_ + 4096);
    for (size_t p = base_; p + 4 <= search; ++p) {
        if (has_id(b_, p, end_, "MThd")) {
            warn(at_byte(base_) + ": " + std::to_string(p - base_) +
                 " bytes before the MIDI header passed over");
            base_ = p;
            return;
        }
    }
    fail(base_, "not a Standard MIDI File (no 'MThd' header)");
}

MidiFile Reader::read() {
    find_header();
    if (base_ + 14 > end_) fail(base_, "the MIDI header is cut short");
    const uint32_t header_length = be32(b_, base_ + 4);
    if (header_length < 6)
        fail(base_ + 4, "header length " + std::to_string(header_length) + ", less than 6");
    file_.format = be16(b_, base_ + 8);
    file_.header_tracks = be16(b_, base_ + 10);
    file_.division.raw = be16(b_, base_ + 12);
    if (file_.format > 2) {
        warn(at_byte(base_ + 8) + ": format " + std::to_string(file_.format) + " read as format 1");
        file_.format = 1;
    }
    const MidiDivision &division = file_.division;
    if (division.smpte()) {
        int fps = division.frames_per_second();
        if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
            fail(base_ + 12, "SMPTE division of " + std::to_string(fps) +
                                 " frames a second (24, 25, 29 or 30 are known)");
        if (division.ticks_per_frame() == 0) fail(base_ + 12, "SMPTE division of 0 ticks a frame");
    } else if (division.ticks_per_quarter() == 0) {
        fail(base_ + 12, "division of 0 ticks a quarter note");
    }

    size_t p = base_ + 8 + header_length;
    if (p > end_) fail(base_ + 4, "the header length runs past the end of the file");
    while (p < end_) {
        if (end_ - p < 8) {
            warn(at_byte(p) + ": " + std::to_string(end_ - p) +
                 " bytes after the last chunk passed over");
            break;
        }
        const uint32_t length = be32(b_, p + 4);
        if (has_id(b_, p, end_, "MTrk")) {
            MidiTrack track;
            track.offset = p;
            size_t stop = p + 8 + static_cast<size_t>(length);
            if (stop > end_) {
                warn(at_byte(p) + ": track " + std::to_string(file_.tracks.size()) +
                     " is cut short (" + std::to_string(length) + " bytes announced, " +
                     std::to_string(end_ - p - 8) + " present)");
                stop = end_;
            }
            read_track(p + 8, stop, track);
            file_.tracks.push_back(std::move(track));
            p = stop;
        } else if (printable_id(b_, p)) {
            // A chunk of another kind: passed over, as the format asks.
            if (p + 8 + static_cast<size_t>(length) > end_) {
                warn(at_byte(p) + ": a chunk '" + std::string(&b_[p], &b_[p] + 4) +
                     "' runs past the end of the file");
                break;
            }
            p += 8 + static_cast<size_t>(length);
        } else {
            // Garbage: the next track chunk, if any, is read from where it begins.
            size_t next = p + 1;
            while (next + 4 <= end_ && !has_id(b_, next, end_, "MTrk"))
                ++next;
            if (next + 8 > end_) {
                warn(at_byte(p) + ": " + std::to_string(end_ - p) +
                     " bytes after the last chunk passed over");
                break;
            }
            warn(at_byte(p) + ": " + std::to_string(next - p) +
                 " bytes between chunks passed over");
            p = next;
        }
    }
    if (file_.tracks.empty()) fail(base_ + 8 + header_length, "the file holds no track");
    if (static_cast<int>(file_.tracks.size()) != file_.header_tracks)
        warn(at_byte(base_ + 10) + ": the header announces " + std::to_string(file_.header_tracks) +
             " tracks, the file holds " + std::to_string(file_.tracks.size()));
    if (warnings_dropped_ > 0)
        file_.warnings.push_back(std::to_string(warnings_dropped_) + " more warnings");
    return std::move(file_);
}

// Where one track's reading stands, between its events.
struct TrackCursor {
    std::string name;
    size_t p;
    size_t stop;
    uint64_t tick = 0;
    // The last channel status: real files keep using it after meta and
    // system exclusive events, which the format says should cancel it.
    uint8_t running = 0;
    bool ended = false;
    bool told_stray = false;
};

void Reader::read_track(size_t start, size_t stop, MidiTrack &track) {
    TrackCursor t{"track " + std::to_string(file_.tracks.size()), start, stop};
    const size_t warned_before = file_.warnings.size() + warnings_dropped_;
    while (t.p < t.stop) {
        MidiEvent event;
        if (!read_event_start(t, event)) break;
        if (event.status < 0xF0) {
            if (!read_channel_event(t, event, track)) break;
        } else if (event.status == 0xFF || event.status == 0xF0 || event.status == 0xF7) {
            if (!read_meta_or_exclusive(t, event, track)) break;
        } else {
            pass_stray_status(t, event);
        }
    }
    track.end_tick = t.tick;
    if (!t.ended && file_.warnings.size() + warnings_dropped_ == warned_before)
        warn(at_byte(stop) + ": " + t.name + " has no end-of-track event");
}

bool Reader::read_event_start(TrackCursor &t, MidiEvent &event) {
    const size_t event_start = t.p;
    uint32_t delta;
    if (!read_quantity(t.p, t.stop, delta)) {
        warn(at_byte(event_start) + ": " + t.name +
             (t.p >= t.stop
                  ? " ends inside a delta time"
                  : " has a delta time of more than four bytes; the rest is passed over"));
        return false;
    }
    t.tick += delta;
    if (t.p >= t.stop) {
        warn(at_byte(t.p) + ": " + t.name + " ends after a delta time");
        return false;
    }
    event.tick = t.tick;
    event.offset = t.p;
    uint8_t status = b_[t.p];
    if (status >= 0x80) {
        ++t.p;
    } else if (t.running != 0) {
        status = t.running;
    } else {
        warn(at_byte(t.p) + ": " + t.name + " has the data byte " + hex(status) +
             " where an event belongs; the rest of the track is passed over");
        return false;
    }
    event.status = status;
    return true;
}

bool Reader::read_channel_event(TrackCursor &t, MidiEvent &event, MidiTrack &track) {
    const uint8_t status = event.status;
    const size_t p = t.p;
    const int count = (status & 0xE0) == 0xC0 ? 1 : 2;
    if (p + count > t.stop) {
        warn(at_byte(event.offset) + ": " + t.name + " ends inside a channel event");
        return false;
    }
    t.running = status;
    t.p += count;
    // A data byte with its top bit set is a damaged byte: it costs its
    // event, and the track goes on after it, as the event's length says,
    // under the same running status.
    const size_t damaged = b_[p] >= 0x80 ? p : count == 2 && b_[p + 1] >= 0x80 ? p + 1 : 0;
    if (damaged != 0) {
        warn(at_byte(damaged) + ": " + t.name + " has the byte " + hex(b_[damaged]) +
             " where a data byte belongs; its " + hex(status) + " event is passed over");
        return true;
    }
    event.data1 = b_[p];
    event.data2 = count == 2 ? b_[p + 1] : 0;
    track.events.push_back(std::move(event));
    return true;
}

bool Reader::read_meta_or_exclusive(TrackCursor &t, MidiEvent &event, MidiTrack &track) {
    const bool meta = event.status == 0xFF;
    if (meta) {
        if (t.p >= t.stop) {
            warn(at_byte(event.offset) + ": " + t.name + " ends inside a meta event");
            return false;
        }
        event.type = b_[t.p++];
    }
    uint32_t length;
    if (!read_quantity(t.p, t.stop, length) || t.p + length > t.stop) {
        warn(at_byte(event.offset) + ": " + t.name + " ends inside a " +
             (meta ? "meta" : "system exclusive") + " event");
        return false;
    }
    event.bytes.assign(b_.begin() + static_cast<long>(t.p),
                       b_.begin() + static_cast<long>(t.p + length));
    t.p += length;
    if (meta && event.type == 0x2F) {
        t.ended = true;
        return false;
    }
    if (meta && event.type == 0x51 && event.bytes.size() >= 3 && event.bytes[0] == 0 &&
        event.bytes[1] == 0 && event.bytes[2] == 0)
        warn(at_byte(event.offset) + ": " + t.name +
             " sets a tempo of 0 microseconds a quarter note; passed over");
    track.events.push_back(std::move(event));
    return true;
}

// System common and real-time bytes do not belong in a file; they are
// passed over with the data bytes they carry.
void Reader::pass_stray_status(TrackCursor &t, const MidiEvent &event) {
    const uint8_t status = event.status;
    if (!t.told_stray) {
        warn(at_byte(event.offset) + ": " + t.name + " holds the status byte " + hex(status) +
             ", which a MIDI file does not carry; passed over");
        t.told_stray = true;
    }
    const int count = status == 0xF2 ? 2 : status == 0xF1 || status == 0xF3 ? 1 : 0;
    t.p = std::min(t.stop, t.p + count);
}

} // namespace

double MidiDivision::smpte_tick_seconds() const {
    const double fps = frames_per_second() == 29 ? 30000.0 / 1001.0 : frames_per_second();
    return 1.0 / (fps * ticks_per_frame());
}

MidiError::MidiError(size_t offset_, const std::string &message, std::vector<std::string> warnings_)
    : std::runtime_error(at_byte(offset_) + ": " + message), offset(offset_),
      warnings(std::move(warnings_)) {}

MidiFile read_midi(const std::vector<uint8_t> &bytes) { return Reader(bytes).read(); }

} // namespace songtool
