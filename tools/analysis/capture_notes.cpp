// SPDX-License-Identifier: MIT
#include "tools/analysis/capture_notes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "clock/clock.h"
#include "platform/emulated_pc/machine.h"
#include "platform/emulated_pc/sample_sink.h"

namespace songtool {

namespace {

constexpr double capture_rate = vgm_sample_rate;
constexpr double chip_rate = pc::chip_sample_rate;    // the chip's clock of 3579545 Hz over 72
constexpr double timer_input_hz = pc::timer_clock_hz; // the PC timer's input clock
constexpr uint8_t key_on_bit = 0x20;
constexpr uint64_t burst_gap = 20; // samples between two writes of one tick, at most
constexpr uint8_t rhythm_bit = 0x20;
// The drum bits of register BD, for voices 6 to 10 (bass drum, snare
// drum, tom-tom, cymbal, hi-hat), and the channel that sets each one's pitch.
constexpr uint8_t drum_bits[5] = {0x10, 0x08, 0x04, 0x02, 0x01};
constexpr int drum_channel[5] = {6, 7, 8, 8, 7};

// The pitch of a channel's frequency registers as a MIDI key.
double channel_key(uint8_t a0, uint8_t b0) {
    int fnum = a0 | (b0 & 3) << 8;
    int block = (b0 >> 2) & 7;
    if (fnum == 0) return 0;
    double hertz = fnum * chip_rate / double(1 << (20 - block));
    return 69 + 12 * std::log2(hertz / 440);
}

} // namespace

std::vector<ChipWrite> read_capture(const std::vector<uint8_t> &vgm, double &seconds) {
    VgmChipPart part = read_vgm_chip_part(vgm);
    seconds = double(part.samples) / vgm_sample_rate;
    return part.writes;
}

CaptureNotes capture_notes(const std::vector<uint8_t> &vgm) {
    double seconds = 0;
    std::vector<ChipWrite> writes = read_capture(vgm, seconds);
    return capture_notes(writes, seconds);
}

namespace {

// The chip's registers as the capture's writes leave them, and the notes
// they make so far.
class NoteFollower {
  public:
    explicit NoteFollower(double seconds) {
        result_.seconds = seconds;
        std::fill(std::begin(open_), std::end(open_), -1);
    }
    void follow_tick(const ChipWrite *first, const ChipWrite *after);
    CaptureNotes finish();

  private:
    // What one tick's writes did to each channel, for its pitch changes.
    struct TickMarks {
        double channel_time[9] = {};
        uint8_t old_a0[9], old_b0[9];
        bool struck[9] = {};
    };
    void apply(const ChipWrite &write, TickMarks &marks);
    void apply_key(int channel, uint8_t value, double now, TickMarks &marks);
    void apply_drums(uint8_t value, double now);
    void note_pitch_changes(const TickMarks &marks);
    void close(int voice, double time);
    void start(int voice, double time, double key, bool drum);

    CaptureNotes result_;
    uint8_t a0_[9] = {}, b0_[9] = {}, bd_ = 0;
    bool sounded_[9] = {};
    long open_[11]; // the note each voice sounds, an index into notes
};

void NoteFollower::close(int voice, double time) {
    if (open_[voice] >= 0) result_.notes[static_cast<size_t>(open_[voice])].end = time;
    open_[voice] = -1;
}

void NoteFollower::start(int voice, double time, double key, bool drum) {
    close(voice, time);
    open_[voice] = static_cast<long>(result_.notes.size());
    result_.notes.push_back({voice, time, result_.seconds, key, drum});
}

void NoteFollower::follow_tick(const ChipWrite *first, const ChipWrite *after) {
    TickMarks marks;
    std::copy(std::begin(a0_), std::end(a0_), marks.old_a0);
    std::copy(std::begin(b0_), std::end(b0_), marks.old_b0);
    for (const ChipWrite *write = first; write != after; ++write)
        apply(*write, marks);
    note_pitch_changes(marks);
}

void NoteFollower::apply(const ChipWrite &write, TickMarks &marks) {
    const uint8_t reg = write.reg, value = write.value;
    const double now = double(write.sample) / capture_rate;
    if (reg >= 0xA0 && reg <= 0xA8) {
        a0_[reg - 0xA0] = value;
        marks.channel_time[reg - 0xA0] = now;
    }
    if (reg >= 0xB0 && reg <= 0xB8) apply_key(reg - 0xB0, value, now, marks);
    if (reg == 0xBD) apply_drums(value, now);
}

void NoteFollower::apply_key(int channel, uint8_t value, double now, TickMarks &marks) {
    const bool was_on = b0_[channel] & key_on_bit, on = value & key_on_bit;
    b0_[channel] = value;
    marks.channel_time[channel] = now;
    if ((bd_ & rhythm_bit) && channel >= 6) return; // tunes a drum
    if (on && !was_on) {
        start(channel, now, channel_key(a0_[channel], b0_[channel]), false);
        marks.struck[channel] = sounded_[channel] = true;
    } else if (!on && was_on) {
        close(channel, now);
    }
}

void NoteFollower::apply_drums(uint8_t value, double now) {
    const uint8_t rises = value & rhythm_bit ? value & ~bd_ & 0x1F : 0;
    const uint8_t falls = bd_ & ~value & 0x1F;
    bd_ = value;
    for (int d = 0; d < 5; ++d) {
        const int channel = drum_channel[d];
        if (rises & drum_bits[d])
            start(6 + d, now, channel_key(a0_[channel], b0_[channel]), true);
        else if (falls & drum_bits[d])
            close(6 + d, now);
    }
}

void NoteFollower::note_pitch_changes(const TickMarks &marks) {
    const bool rhythm = bd_ & rhythm_bit;
    for (int channel = 0; channel < 9; ++channel) {
        if ((rhythm && channel >= 6) || marks.struck[channel]) continue;
        const double before = channel_key(marks.old_a0[channel], marks.old_b0[channel]);
        const double after = channel_key(a0_[channel], b0_[channel]);
        // The tuning of a channel before its first note is not heard.
        if (sounded_[channel] && std::fabs(after - before) > 1e-9)
            result_.changes.push_back({channel, marks.channel_time[channel], before, after,
                                       (b0_[channel] & key_on_bit) != 0});
    }
}

CaptureNotes NoteFollower::finish() {
    std::stable_sort(
        result_.notes.begin(), result_.notes.end(),
        [](const SoundingNote &a, const SoundingNote &b) { return a.start < b.start; });
    return std::move(result_);
}

} // namespace

CaptureNotes capture_notes(const std::vector<ChipWrite> &writes, double seconds) {
    NoteFollower follower(seconds);
    // A key-on, a key-off and a drum stroke take the time of the write that
    // made them, one after the other: a key-off and a key-on in one tick
    // strike the note again. A change of pitch is taken over the writes of
    // one tick of the player together, since a note-on or a bend writes the
    // frequency and then the block: each write takes the emulated PC some
    // 36 us, so a tick's writes follow each other within a few samples,
    // while ticks are half a millisecond (22 samples) or more apart, unless
    // the player is still busy with the tick before.
    for (size_t i = 0; i < writes.size();) {
        size_t j = i + 1;
        while (j < writes.size() && writes[j].sample <= writes[j - 1].sample + burst_gap)
            ++j;
        follower.follow_tick(writes.data() + i, writes.data() + j);
        i = j;
    }
    return follower.finish();
}

namespace {

// The song's tick at a time of the capture: the capture starts a few
// milliseconds before the song, with the player's initialisation, and the
// times of the tempo changes are the capture's.
double tick_at(const SongInfo &song, double seconds) {
    // A tick lasts one period of the player's timer, as the clock driver
    // sets it for the tempo (a count of 0 standing for 65536).
    auto period = [](uint16_t count) { return (count ? count : 65536) / timer_input_hz; };
    double tick = 0, from = song.start_seconds;
    double tick_seconds = period(clock_tempo_count(480, 500000));
    for (const SettingInfo &change : song.tempos) {
        if (change.seconds > seconds) break;
        tick = change.tick;
        from = change.seconds;
        tick_seconds = period(change.count);
    }
    return tick + (seconds - from) / tick_seconds;
}

} // namespace

std::string describe_capture(const CaptureNotes &capture, const SongInfo &song, uint32_t every) {
    if (every == 0) every = song.division ? song.division : 480;
    // Writes of one tick reach the chip over a few samples.
    double slack = (song.division ? song.division : 480) / 48.0;
    std::string out = "   tick";
    for (const TrackInfo &track : song.tracks)
        if (!track.note_channels.empty()) out += " | " + track.name;
    out += "\n";
    for (uint64_t step = 0; step < song.end_tick; step += every) {
        char head[48];
        snprintf(head, sizeof head, "%7llu", static_cast<unsigned long long>(step));
        out += head;
        for (const TrackInfo &track : song.tracks) {
            // A note is shown in the tracks that strike notes on its voice,
            // not in one that only sets the voice's timbres and volumes.
            if (track.note_channels.empty()) continue;
            std::string words;
            for (const SoundingNote &note : capture.notes) {
                if (!track.note_channels.count(note.voice)) continue;
                // A drum belongs to the track that plays its voice; in
                // rhythm mode channels 6 to 8 are drums, never tones.
                double begin = tick_at(song, note.start), end = tick_at(song, note.end);
                if (begin >= step + every - slack || end <= step + slack) continue;
                bool held = begin < step - slack;
                if (note.drum && held) continue;
                words += " ";
                if (note.drum) {
                    words += drum_names[note.voice - 6];
                    continue;
                }
                // The pitch at the step, or at the note's start, with the
                // bends made since.
                double pitch = note.pitch;
                for (const PitchChange &change : capture.changes)
                    if (change.voice == note.voice && change.time > note.start &&
                        change.time < note.end && tick_at(song, change.time) <= step + slack)
                        pitch = change.to;
                words += key_name(pitch) + (held ? "~" : "");
            }
            out += " |" + (words.empty() ? std::string(" -") : words);
        }
        out += "\n";
    }
    return out;
}

std::string key_name(double key) {
    static const char *names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                    "F#", "G",  "G#", "A",  "A#", "B"};
    int whole = static_cast<int>(std::lround(key));
    int cents = static_cast<int>(std::lround((key - whole) * 100));
    int octave = whole / 12 - 1;
    std::string name = names[((whole % 12) + 12) % 12] + std::to_string(octave);
    // The chip's tuning is off by a cent or two; only a bend is shown.
    if (std::abs(cents) >= 5) name += (cents > 0 ? "+" : "") + std::to_string(cents);
    return name;
}

} // namespace songtool
