// SPDX-License-Identifier: MIT
#include "tools/midi_import/midi_performance.h"

#include <algorithm>

#include "tools/midi_import/voice_allocation.h"

namespace songtool {

namespace {

constexpr int no_note = -1;
constexpr int rpn_none = 0x3FFF;

struct ChannelState {
    int program = 0;
    int bank = 0; // bank select MSB
    int volume = default_volume;
    int expression = default_expression;
    int bend = bend_centre;
    int range_semitones = 2; // as data entry set them
    int range_cents = 0;
    int range = default_bend_range_cents;
    bool pedal = false;
    int rpn = rpn_none; // the registered parameter that data entry sets, or none
    int part_mode = -1; // set by a rhythm-part message: 0 melodic, 1 percussion; -1 not set
    bool drum_bank = false;
    int sounding[128]; // the note of each key that is down or held, or no_note

    ChannelState() { std::fill(std::begin(sounding), std::end(sounding), no_note); }
};

bool starts_with(const std::vector<uint8_t> &bytes, std::initializer_list<int> head) {
    if (bytes.size() < head.size()) return false;
    size_t i = 0;
    for (int b : head) {
        if (b >= 0 && bytes[i] != b) return false;
        ++i;
    }
    return true;
}

class Performer {
  public:
    explicit Performer(double end) {
        performance_.end_seconds = end;
        reset_all(0);
    }
    void take(const TimedEvent &timed);
    Performance finish();

  private:
    void reset_all(double t);
    void change(double t, int channel, ChannelChange::Kind kind, int value);
    void note_on(double t, int channel, int key, int velocity);
    void note_off(double t, int channel, int key);
    void end_note(double t, int channel, int key);
    void controller(double t, int channel, int number, int value);
    void system_exclusive(double t, const std::vector<uint8_t> &bytes);
    bool percussion(int channel) const {
        const ChannelState &c = channels_[channel];
        return c.part_mode >= 0 ? c.part_mode == 1 : channel == percussion_channel || c.drum_bank;
    }

    ChannelState channels_[midi_channels];
    Performance performance_;
    // A key struck again at once: (the note that sounds, the one struck with it).
    std::vector<std::pair<int, int>> doubled_;
};

void Performer::reset_all(double t) {
    for (int ch = 0; ch < midi_channels; ++ch) {
        ChannelState &c = channels_[ch];
        for (int key = 0; key < 128; ++key)
            if (c.sounding[key] != no_note) end_note(t, ch, key);
        c.pedal = false;
        c.program = 0;
        c.bank = 0;
        c.part_mode = -1;
        c.drum_bank = false;
        c.rpn = rpn_none;
        change(t, ch, ChannelChange::volume, default_volume);
        change(t, ch, ChannelChange::expression, default_expression);
        change(t, ch, ChannelChange::bend, bend_centre);
        c.range_semitones = 2;
        c.range_cents = 0;
        change(t, ch, ChannelChange::bend_range, default_bend_range_cents);
    }
}

// Records a change of a channel's setting, when it changes anything.
void Performer::change(double t, int channel, ChannelChange::Kind kind, int value) {
    ChannelState &c = channels_[channel];
    int *setting = &c.volume;
    switch (kind) {
    case ChannelChange::volume:
        break;
    case ChannelChange::expression:
        setting = &c.expression;
        break;
    case ChannelChange::bend:
        setting = &c.bend;
        break;
    case ChannelChange::bend_range:
        setting = &c.range;
        break;
    }
    if (*setting == value) return;
    *setting = value;
    performance_.changes.push_back({t, static_cast<uint8_t>(channel), kind, value});
}

void Performer::end_note(double t, int channel, int key) {
    ChannelState &c = channels_[channel];
    PerformedNote &note = performance_.notes[static_cast<size_t>(c.sounding[key])];
    note.off = t;
    if (note.key_off < note.on) note.key_off = t;
    c.sounding[key] = no_note;
}

void Performer::note_on(double t, int channel, int key, int velocity) {
    ChannelState &c = channels_[channel];
    // A key struck again while it sounds ends its note first; struck again
    // at once, its note sounds on, as loud as the louder stroke, and the
    // second note lasts as long (one stroke sounds both).
    int doubled = no_note;
    if (c.sounding[key] != no_note) {
        PerformedNote &sounding = performance_.notes[static_cast<size_t>(c.sounding[key])];
        if (t - sounding.on < same_stroke_seconds) {
            doubled = c.sounding[key];
            sounding.velocity = std::max(sounding.velocity, static_cast<uint8_t>(velocity));
        } else {
            end_note(t, channel, key);
        }
    }
    PerformedNote note;
    note.on = t;
    note.off = t;
    note.key_off = -1;
    note.channel = static_cast<uint8_t>(channel);
    note.key = static_cast<uint8_t>(key);
    note.velocity = static_cast<uint8_t>(velocity);
    note.percussion = percussion(channel);
    note.program = static_cast<uint8_t>(c.program);
    if (doubled != no_note)
        doubled_.push_back({doubled, static_cast<int>(performance_.notes.size())});
    else
        c.sounding[key] = static_cast<int>(performance_.notes.size());
    performance_.notes.push_back(note);
}

void Performer::note_off(double t, int channel, int key) {
    ChannelState &c = channels_[channel];
    if (c.sounding[key] == no_note) return;
    PerformedNote &note = performance_.notes[static_cast<size_t>(c.sounding[key])];
    if (c.pedal) {
        if (note.key_off < note.on) note.key_off = t;
        return;
    }
    end_note(t, channel, key);
}

void Performer::controller(double t, int channel, int number, int value) {
    ChannelState &c = channels_[channel];
    switch (number) {
    case 0:
        c.bank = value;
        break;
    case 7:
        change(t, channel, ChannelChange::volume, value);
        break;
    case 11:
        change(t, channel, ChannelChange::expression, value);
        break;
    case 64: {
        const bool down = value >= 64;
        if (c.pedal && !down) {
            // The pedal lets go of every note whose key is already up.
            for (int key = 0; key < 128; ++key) {
                if (c.sounding[key] == no_note) continue;
                const PerformedNote &note =
                    performance_.notes[static_cast<size_t>(c.sounding[key])];
                if (note.key_off >= note.on) end_note(t, channel, key);
            }
        }
        c.pedal = down;
        break;
    }
    case 101:
        c.rpn = (c.rpn & 0x7F) | value << 7;
        break;
    case 100:
        c.rpn = (c.rpn & 0x3F80) | value;
        break;
    case 99:
    case 98:
        c.rpn = rpn_none;
        break; // a non-registered parameter takes data entry now
    case 6:
    case 38:
        if (c.rpn == 0) {
            (number == 6 ? c.range_semitones : c.range_cents) = value;
            change(t, channel, ChannelChange::bend_range,
                   c.range_semitones * 100 + std::min(c.range_cents, 99));
        }
        break;
    case 120: // all sound off
        for (int key = 0; key < 128; ++key)
            if (c.sounding[key] != no_note) end_note(t, channel, key);
        break;
    case 121: // reset all controllers
        change(t, channel, ChannelChange::expression, default_expression);
        change(t, channel, ChannelChange::bend, bend_centre);
        controller(t, channel, 64, 0);
        c.rpn = rpn_none;
        break;
    case 123: // all notes off, and the mode messages that imply it
    case 124:
    case 125:
    case 126:
    case 127:
        for (int key = 0; key < 128; ++key)
            if (c.sounding[key] != no_note) note_off(t, channel, key);
        break;
    default:
        break;
    }
}

// The resets of General MIDI and of the two common module families, and
// the message that makes a part play the percussion map.
void Performer::system_exclusive(double t, const std::vector<uint8_t> &bytes) {
    const bool gm_on =
        starts_with(bytes, {0x7E, -1, 0x09, 0x01}) || starts_with(bytes, {0x7E, -1, 0x09, 0x03});
    const bool gs_reset = starts_with(bytes, {0x41, -1, 0x42, 0x12, 0x40, 0x00, 0x7F});
    const bool xg_on = starts_with(bytes, {0x43, -1, 0x4C, 0x00, 0x00, 0x7E, 0x00});
    if (gm_on || gs_reset || xg_on) {
        reset_all(t);
        return;
    }
    if (starts_with(bytes, {0x41, -1, 0x42, 0x12, 0x40, -1, 0x15}) && bytes.size() >= 8 &&
        (bytes[5] & 0xF0) == 0x10) {
        const int part = bytes[5] & 0x0F; // part 10 is 0, parts 1-9 are 1-9, parts 11-16 are 10-15
        const int channel = part == 0 ? 9 : part <= 9 ? part - 1 : part;
        channels_[channel].part_mode = bytes[7] == 0 ? 0 : 1;
    }
}

void Performer::take(const TimedEvent &timed) {
    const MidiEvent &e = *timed.event;
    const double t = timed.seconds;
    if (e.status == 0xF0 || e.status == 0xF7) {
        system_exclusive(t, e.bytes);
        return;
    }
    if (!e.is_channel()) return;
    const int ch = e.channel();
    switch (e.kind()) {
    case 0x80:
        note_off(t, ch, e.data1);
        break;
    case 0x90:
        if (e.data2 == 0)
            note_off(t, ch, e.data1);
        else
            note_on(t, ch, e.data1, e.data2);
        break;
    case 0xB0:
        controller(t, ch, e.data1, e.data2);
        break;
    case 0xC0:
        channels_[ch].program = e.data1;
        channels_[ch].drum_bank = channels_[ch].bank == 127;
        break;
    case 0xE0:
        change(t, ch, ChannelChange::bend, e.data2 << 7 | e.data1);
        break;
    default:
        break; // pressure: left out
    }
}

Performance Performer::finish() {
    const double end = performance_.end_seconds;
    for (int ch = 0; ch < midi_channels; ++ch)
        for (int key = 0; key < 128; ++key)
            if (channels_[ch].sounding[key] != no_note) end_note(end, ch, key);
    for (PerformedNote &note : performance_.notes) {
        if (note.off < note.on) note.off = note.on;
        if (note.key_off < note.on) note.key_off = note.off;
    }
    for (auto [sounding, doubled] : doubled_) {
        const PerformedNote &first = performance_.notes[static_cast<size_t>(sounding)];
        PerformedNote &second = performance_.notes[static_cast<size_t>(doubled)];
        second.off = first.off;
        second.key_off = first.key_off;
    }
    return std::move(performance_);
}

} // namespace

Performance perform(const MidiTimeline &timeline) {
    Performer performer(timeline.end_seconds);
    for (const TimedEvent &timed : timeline.events)
        performer.take(timed);
    return performer.finish();
}

} // namespace songtool
