#include "song_info.h"

#include <cstdio>

namespace songtool {

namespace {

// One register write to the chip costs 43 port accesses (the index, 6
// status reads, the data, 35 status reads), and every port access one timer
// clock on the emulated PC.
constexpr uint64_t clocks_per_write = 43;

// The sequencer's walk over the song image, with the chip writes that the
// driver makes for each event counted, so that a tick that takes longer than
// the wait after it can be found.
class Walk {
  public:
    explicit Walk(const std::vector<uint8_t> &image) : image_(image) {}

    SongInfo run();

  private:
    [[noreturn]] void fail(const std::string &message) const { throw std::runtime_error(message); }

    uint8_t at(uint32_t position) const {
        // A track that runs on past its chunk has lost its end-of-track
        // event; the player would read on into whatever follows.
        if (position >= chunk_end_[current_])
            fail("track " + std::to_string(current_) + " runs past the end of its chunk at offset " +
                 std::to_string(position));
        return image_[position];
    }
    uint32_t header_be(uint32_t position, int width) const {
        if (position + width > image_.size()) fail("the file is too short for its header and chunks");
        uint32_t value = 0;
        for (int i = 0; i < width; ++i) value = value << 8 | image_[position + i];
        return value;
    }
    uint32_t read_vlq() {
        uint32_t value = at(cursor_[current_]++);
        if (value & 0x80) {
            value &= 0x7F;
            uint8_t x;
            do {
                x = at(cursor_[current_]++);
                value = value * 128 + (x & 0x7F);
            } while (x & 0x80);
        }
        return value;
    }
    // As the player moves on by a length (its low 16 bits): never past the
    // chunk's end, so a length cannot wrap the cursor back into the track.
    void skip(uint32_t length) {
        cursor_[current_] = std::min<uint32_t>(cursor_[current_] + (length & 0xFFFF), chunk_end_[current_]);
    }
    void count(const std::string &kind) {
        ++info_.tracks[current_].events[kind];
        ++info_.events[kind];
    }
    double now_seconds() const { return double(clocks_) / timer_clock_hz; }
    uint32_t now_tick() const { return static_cast<uint32_t>(next_time_[current_]); }

    void channel_event(uint8_t status);
    void note_on(int voice, int key, int velocity);
    void set_volume(int voice, int volume);
    void meta_event();
    void sequencer_specific(uint16_t type, uint32_t data);
    int32_t schedule_next();

    int voice_slots(int voice) const {
        if (!rhythm_mode_ || voice <= bass_drum_voice) return 2;
        return 1;
    }
    bool melodic_voice(int voice) const { return voice < (rhythm_mode_ ? 6 : 9); }

    const std::vector<uint8_t> &image_;
    SongInfo info_;
    int track_count_ = 0;
    uint32_t cursor_[most_tracks] = {};
    uint32_t chunk_end_[most_tracks] = {};
    uint8_t status_[most_tracks] = {};
    int32_t next_time_[most_tracks] = {};
    int current_ = 0;
    bool song_ended_ = false;
    int32_t last_event_time_ = 0;

    uint32_t period_ = 0;
    uint64_t clocks_ = 0;
    uint64_t writes_ = 0; // chip writes in the tick being dispatched
    uint64_t ports_ = 0;  // other port accesses in it

    // The driver's state that decides how many writes an event costs.
    bool rhythm_mode_ = false;
    int stored_volume_[voice_limit] = {};
    int tom_note_ = 0;
    std::string pending_name_[most_tracks];
};

SongInfo Walk::run() {
    info_.bytes = image_.size();
    if (image_.size() > largest_song)
        fail("the file has " + std::to_string(image_.size()) + " bytes; the player takes at most 65535");
    if (image_.size() < 14) fail("the file is too short for a song header");
    uint32_t header_length = header_be(4, 4);
    info_.format = static_cast<uint16_t>(header_be(8, 2));
    track_count_ = static_cast<int16_t>(header_be(10, 2));
    info_.track_count = track_count_;
    info_.division = static_cast<uint16_t>(header_be(12, 2));
    if (track_count_ < 1 || track_count_ > most_tracks)
        fail("the player takes 1 to 16 tracks, not " + std::to_string(track_count_));
    uint32_t p = (8 + header_length) & 0xFFFF;
    for (int i = 0; i < track_count_; ++i) {
        uint32_t length = header_be(p + 4, 4);
        cursor_[i] = p + 8;
        chunk_end_[i] = std::min<uint64_t>(uint64_t(p) + 8 + length, image_.size());
        p = (p + 8 + length) & 0xFFFF;
    }
    info_.tracks.resize(track_count_);
    for (int i = 0; i < track_count_; ++i) {
        current_ = i;
        next_time_[i] = static_cast<int32_t>(read_vlq());
        status_[i] = at(cursor_[i]);
    }

    // The start: the rate of 480 ticks a quarter at 500000 microseconds a
    // quarter, and the first tick at the next interrupt.
    current_ = 0;
    period_ = timer_period(timer_count(start_division, start_tempo));
    clocks_ = period_;
    info_.interrupts = 1;
    uint64_t guard = 0;
    while (true) {
        writes_ = 0;
        ports_ = 0;
        uint32_t period_at_start = period_;
        uint16_t wait;
        do {
            if (++guard > 50000000) fail("the song does not end");
            uint8_t b = at(cursor_[current_]);
            bool status_read = b >= 0x80;
            if (status_read) {
                status_[current_] = b;
                ++cursor_[current_];
            }
            uint8_t s = status_[current_];
            if (s == 0xF0 || s == 0xF7) {
                count("system exclusive");
                skip(read_vlq());
            } else if (s == 0xFF) {
                meta_event();
            } else if (s >= 0x80 && s < 0xF0) {
                channel_event(s);
            } else {
                // A system common or real-time byte, or a data byte where the
                // track's first status belongs: no data, as the player takes
                // it; under running status the data byte is passed over.
                count("other status");
                if (!status_read) skip(1);
            }
            wait = static_cast<uint16_t>(schedule_next());
        } while (wait == 0 && !song_ended_);
        if (song_ended_) break;
        // Timer interrupts that come while the tick runs count against the
        // wait; as many as the wait or more make the song fall behind.
        uint64_t busy = writes_ * clocks_per_write + ports_;
        if (busy / std::min(period_at_start, period_) >= wait) ++info_.late_ticks;
        clocks_ += uint64_t(wait) * period_;
        info_.interrupts += wait;
    }
    info_.clocks = clocks_;
    info_.seconds = now_seconds();
    for (int i = 0; i < track_count_; ++i)
        info_.end_tick = std::max(info_.end_tick, info_.tracks[i].end_tick);
    return info_;
}

void Walk::channel_event(uint8_t status) {
    static const int data_bytes[7] = {2, 2, 2, 2, 1, 1, 2};
    static const char *kinds[7] = {"note off",       "note on",          "key pressure", "control change",
                                   "program change", "channel pressure", "pitch bend"};
    int kind = (status >> 4) & 7;
    int channel = status & 0x0F;
    uint32_t data = cursor_[current_];
    uint8_t first = at(data);
    uint8_t second = data_bytes[kind] == 2 ? at(data + 1) : 0;
    count(kinds[kind]);
    info_.tracks[current_].channels.insert(channel);
    if (channel < 11) {
        switch (kind) {
        case 0:
            if (melodic_voice(channel) || (rhythm_mode_ && channel >= bass_drum_voice)) ++writes_;
            break;
        case 1:
            note_on(channel, first, second);
            break;
        case 2:
            set_volume(channel, second);
            break;
        case 5:
            set_volume(channel, first);
            break;
        case 6:
            if (melodic_voice(channel) || (rhythm_mode_ && channel == bass_drum_voice)) writes_ += 2;
            break;
        default:
            break;
        }
    }
    skip(static_cast<uint32_t>(data_bytes[kind]));
}

void Walk::set_volume(int voice, int volume) {
    stored_volume_[voice] = volume;
    if (voice < (rhythm_mode_ ? 11 : 9)) writes_ += static_cast<uint64_t>(voice_slots(voice));
}

void Walk::note_on(int voice, int key, int velocity) {
    if (velocity == 0) {
        ++writes_;
        stored_volume_[voice] = 0;
        return;
    }
    if (stored_volume_[voice] != velocity) set_volume(voice, velocity);
    int note = key < 12 ? 0 : key - 12;
    if (melodic_voice(voice)) {
        writes_ += 2;
    } else if (rhythm_mode_) {
        if (voice == bass_drum_voice) writes_ += 2;
        if (voice == tom_voice && note != tom_note_) {
            tom_note_ = note;
            writes_ += 4;
        }
        ++writes_;
    }
}

void Walk::meta_event() {
    uint8_t type = at(cursor_[current_]);
    if (type == 0x2F) {
        count("end of track");
        status_[current_] = 0x2F;
        info_.tracks[current_].end_tick = now_tick();
        return;
    }
    if (type == 0x51) {
        uint32_t p = cursor_[current_] + 2;
        int32_t tempo = at(p) << 16 | at(p + 1) << 8 | at(p + 2);
        cursor_[current_] = p + 3;
        count("tempo");
        SettingInfo setting{now_tick(), current_, tempo, timer_count(info_.division, tempo), now_seconds()};
        info_.tempos.push_back(setting);
        period_ = timer_period(setting.count);
        ports_ += 3;
        return;
    }
    ++cursor_[current_];
    uint32_t length = read_vlq();
    uint32_t start = cursor_[current_];
    if (type == 0x7F) {
        if (at(start) == maker_id[0] && at(start + 1) == maker_id[1] && at(start + 2) == maker_id[2]) {
            uint16_t sub = static_cast<uint16_t>(at(start + 3) << 8 | at(start + 4));
            sequencer_specific(sub, start + 5);
        } else {
            count("other sequencer-specific");
        }
    } else if (type == 0x03 || type == 0x04) {
        std::string text;
        for (uint32_t i = 0; i < length; ++i) text += static_cast<char>(at(start + i));
        if (type == 0x03) {
            count("track name");
            if (info_.tracks[current_].name.empty()) info_.tracks[current_].name = text;
        } else {
            count("instrument name");
            pending_name_[current_] = text;
        }
    } else {
        count("other meta");
    }
    skip(length);
}

void Walk::sequencer_specific(uint16_t type, uint32_t data) {
    if (type == sub_timbre) {
        count("timbre");
        InstrumentInfo instrument;
        instrument.tick = now_tick();
        instrument.track = current_;
        instrument.voice = at(data);
        for (int i = 0; i < 28; ++i) instrument.timbre[i] = at(data + 1 + i);
        instrument.name = pending_name_[current_];
        pending_name_[current_].clear();
        info_.instruments.push_back(instrument);
        if (instrument.voice < (rhythm_mode_ ? 11 : 9)) {
            int voice = instrument.voice;
            if (!rhythm_mode_ || voice <= bass_drum_voice) writes_ += 15;
            else writes_ += (voice == tom_voice || voice == hihat_voice) ? 8 : 7;
        }
    } else if (type == sub_rhythm_mode) {
        count("rhythm mode");
        uint8_t on = at(data);
        info_.rhythm_modes.push_back({now_tick(), current_, on, 0, now_seconds()});
        writes_ += on ? 185 : 136;
        if (on) tom_note_ = 24;
        rhythm_mode_ = on != 0;
    } else if (type == sub_bend_range) {
        count("bend range");
        info_.bend_ranges.push_back({now_tick(), current_, at(data), 0, now_seconds()});
    } else {
        count("other sequencer-specific");
    }
}

int32_t Walk::schedule_next() {
    // Times are added and subtracted in 32 bits with wrap, as the player
    // does: a song's deltas may carry them past the signed range.
    if (status_[current_] == 0x2F) next_time_[current_] = 0x7FFFFFFF;
    else next_time_[current_] = static_cast<int32_t>(static_cast<uint32_t>(next_time_[current_]) + read_vlq());
    int best = 0;
    for (int i = 1; i < track_count_; ++i)
        if (next_time_[i] < next_time_[best] && status_[i] != 0x2F) best = i;
    if (status_[best] == 0x2F) {
        song_ended_ = true;
        return 0;
    }
    int32_t wait = static_cast<int32_t>(static_cast<uint32_t>(next_time_[best]) -
                                        static_cast<uint32_t>(last_event_time_));
    if (wait > 0 && static_cast<uint32_t>(wait) > info_.longest_wait) info_.longest_wait = static_cast<uint32_t>(wait);
    last_event_time_ = next_time_[best];
    current_ = best;
    return wait;
}

std::string format(const char *pattern, double value) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

std::string counts_text(const std::map<std::string, int> &events) {
    std::string text;
    for (const auto &[kind, n] : events) text += (text.empty() ? "" : ", ") + kind + " " + std::to_string(n);
    return text.empty() ? "none" : text;
}

} // namespace

SongInfo analyse_song(const std::vector<uint8_t> &bytes) {
    Walk walk(bytes);
    return walk.run();
}

std::string describe_song(const SongInfo &info, const std::string &name) {
    std::string out;
    out += name + ": format " + std::to_string(info.format) + ", " + std::to_string(info.track_count) +
           " tracks, division " + std::to_string(info.division) + ", " + std::to_string(info.bytes) + " bytes\n";
    // Our songs name the piece in the first track's name.
    if (!info.tracks.empty() && !info.tracks[0].name.empty()) out += "title: " + info.tracks[0].name + "\n";
    out += "events: " + counts_text(info.events) + "\n";
    for (size_t i = 0; i < info.tracks.size(); ++i) {
        const TrackInfo &t = info.tracks[i];
        out += "track " + std::to_string(i) + " \"" + t.name + "\"";
        if (!t.channels.empty()) {
            out += " channels";
            for (int c : t.channels) out += " " + std::to_string(c);
        }
        out += ", ends at tick " + std::to_string(t.end_tick) + ": " + counts_text(t.events) + "\n";
    }
    out += "instruments:";
    if (info.instruments.empty()) out += " none";
    out += "\n";
    for (const InstrumentInfo &in : info.instruments) {
        out += "  tick " + std::to_string(in.tick) + " track " + std::to_string(in.track) + " voice " +
               std::to_string(in.voice) + " \"" + in.name + "\":";
        for (size_t k = 0; k < in.timbre.size(); ++k) {
            if (k == 13 || k == 26) out += " |";
            out += " " + std::to_string(in.timbre[k]);
        }
        out += "\n";
    }
    out += "rhythm mode:";
    if (info.rhythm_modes.empty()) out += " never (melodic throughout)";
    for (const SettingInfo &s : info.rhythm_modes)
        out += " " + std::string(s.value ? "on" : "off") + " at tick " + std::to_string(s.tick) +
               format(" (%.3f s)", s.seconds) + ";";
    out += "\nbend range:";
    if (info.bend_ranges.empty()) out += " 1 semitone (the player's default)";
    for (const SettingInfo &s : info.bend_ranges)
        out += " " + std::to_string(s.value) + " semitones at tick " + std::to_string(s.tick) + ";";
    out += "\ntempo:";
    if (info.tempos.empty()) out += " none (the starting rate throughout)";
    for (const SettingInfo &s : info.tempos)
        out += " " + format("%.2f bpm", 60000000.0 / (s.value ? s.value : 1)) + " (" +
               std::to_string(s.value) + " us a quarter, timer count " + std::to_string(timer_period(s.count)) +
               ") at tick " + std::to_string(s.tick) + format(" (%.3f s);", s.seconds);
    out += "\nduration: " + format("%.3f s", info.seconds) + " (" + std::to_string(info.end_tick) + " ticks, " +
           std::to_string(info.interrupts) + " timer interrupts)\n";
    out += "late ticks: " + std::to_string(info.late_ticks) + "\n";
    return out;
}

} // namespace songtool
