// SPDX-License-Identifier: MIT
// Our own small MIDI files, one for each thing the import converter must
// take: chords on one channel, drums, controllers, bend ranges, SMPTE
// timing, no tempo, running status after a meta event, 20 tracks, a file too
// large for the player, ten minutes of tempo changes, chords that take
// sounding voices for new instruments, and chords of four instruments too
// large unless the instruments keep their voices.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "midi_builder.h"

namespace {

constexpr uint16_t fixture_division = 480;

// A C major chord, then a cluster of twelve keys (three more than the nine
// voices), then one key struck again while it sounds.
inline std::vector<uint8_t> chords_fixture() {
    MidiTrackBuilder t;
    t.tempo(0, 500000);
    for (int key : {60, 64, 67, 72})
        t.note(0, 480, 0, key);
    for (int key = 48; key < 84; key += 3)
        t.note(960, 480, 0, key, 90);
    t.at(1920, {0x90, 62, 100}).at(2160, {0x90, 62, 100}).at(2400, {0x80, 62, 0});
    return midi_file(0, fixture_division, {t.bytes(2880)});
}

// Two bars of a rock beat on the percussion channel: kick, snare, closed and
// open hi-hat, crash, three toms, a cowbell; a second kick layered on the
// first and a snare with a second snare at once.
inline std::vector<uint8_t> drums_fixture() {
    MidiTrackBuilder t;
    t.tempo(0, 500000);
    for (int beat = 0; beat < 8; ++beat) {
        const uint32_t at = uint32_t(beat) * 480;
        t.note(at, 60, 9, beat % 2 ? 38 : 36);
        t.note(at, 60, 9, 42, 80);
        t.note(at + 240, 60, 9, beat == 3 ? 46 : 42, 70);
    }
    t.note(0, 60, 9, 49);
    t.note(1920, 60, 9, 35); // layered on the kick of beat 4
    t.note(2400, 60, 9, 40); // layered on the snare of beat 5
    t.note(3360, 60, 9, 50).note(3480, 60, 9, 47).note(3600, 60, 9, 43);
    t.note(3720, 60, 9, 56);
    t.note(3840, 60, 9, 36).note(3840, 60, 9, 49);
    return midi_file(0, fixture_division, {t.bytes(4800)});
}

// A chord whose every key is struck twice at once on one channel.
inline std::vector<uint8_t> doubled_chord_fixture() {
    MidiTrackBuilder t;
    t.tempo(0, 500000);
    for (int key : {60, 64, 67, 60, 64, 67})
        t.at(0, {0x90, uint8_t(key), 100});
    for (int key : {60, 64, 67, 60, 64, 67})
        t.at(480, {0x80, uint8_t(key), 0});
    return midi_file(0, fixture_division, {t.bytes(960)});
}

// Volume and expression, the sustain pedal, all notes off, all sound off,
// program changes.
inline std::vector<uint8_t> controllers_fixture() {
    MidiTrackBuilder t;
    t.tempo(0, 500000);
    t.program(0, 0, 0).program(0, 1, 40);
    t.note(0, 240, 0, 60, 127);                              // full
    t.controller(480, 0, 7, 64).note(480, 240, 0, 60, 127);  // volume 64
    t.controller(960, 0, 11, 32).note(960, 240, 0, 60, 127); // and expression 32
    t.controller(1440, 0, 7, 127).controller(1440, 0, 11, 127);
    t.controller(1440, 0, 64, 127); // pedal down
    t.note(1440, 120, 0, 64, 100);  // released under the pedal
    t.controller(1920, 0, 64, 0);   // pedal up: the note ends here
    t.note(2400, 2000, 1, 67, 100); // a violin held
    t.controller(2880, 1, 123, 0);  // all notes off ends it
    t.note(3360, 2000, 1, 69, 100);
    t.controller(3840, 1, 120, 0); // all sound off ends it
    return midi_file(0, fixture_division, {t.bytes(4320)});
}

// Channel 0 sets a bend range of 12 semitones (RPN 0) and bends a held note a
// whole range up; channel 1 keeps General MIDI's 2 and bends a whole range
// down.
inline std::vector<uint8_t> bend_range_fixture() {
    MidiTrackBuilder t;
    t.tempo(0, 500000);
    t.controller(0, 0, 101, 0)
        .controller(0, 0, 100, 0)
        .controller(0, 0, 6, 12)
        .controller(0, 0, 38, 0);
    t.controller(0, 0, 101, 127).controller(0, 0, 100, 127);
    t.note(0, 960, 0, 60).bend(480, 0, 16383);
    t.note(0, 960, 1, 67).bend(480, 1, 0);
    return midi_file(0, fixture_division, {t.bytes(1440)});
}

// 25 frames a second of 40 ticks: a tick is a millisecond; a note a second.
inline std::vector<uint8_t> smpte_fixture() {
    MidiTrackBuilder t;
    for (int i = 0; i < 5; ++i)
        t.note(uint32_t(i) * 1000, 200, 0, 60 + i);
    return midi_file(0, uint16_t(0xE700 | 40), {t.bytes(5000)});
}

// No tempo event at 96 ticks a quarter note: 120 beats a minute, a note every
// half second.
inline std::vector<uint8_t> no_tempo_fixture() {
    MidiTrackBuilder t;
    for (int i = 0; i < 5; ++i)
        t.note(uint32_t(i) * 96, 48, 0, 60 + i);
    return midi_file(0, 96, {t.bytes(480)});
}

// Notes written with running status straight after a text meta event and a
// system exclusive event, as real files do though the format does not allow it.
inline std::vector<uint8_t> running_status_fixture() {
    const std::vector<uint8_t> track = {
        0x00, 0x90, 60,   100,              // note on, status given
        0x00, 0xFF, 0x01, 0x02, 'h',  'i',  // a text event
        0x83, 0x60, 60,   0,                // 480 ticks later: note off by running status
        0x00, 62,   100,                    // note on by running status
        0x00, 0xF0, 0x03, 0x7E, 0x00, 0xF7, // a system exclusive event
        0x83, 0x60, 62,   0,    0x00, 64,   100, 0x83, 0x60, 64, 0, 0x00, 0xFF, 0x2F, 0x00};
    return midi_file(0, fixture_division, {track});
}

// Twenty tracks, a note each, on channels 1 to 16 and again.
inline std::vector<uint8_t> twenty_tracks_fixture() {
    std::vector<std::vector<uint8_t>> tracks;
    MidiTrackBuilder conductor;
    conductor.tempo(0, 500000);
    tracks.push_back(conductor.bytes());
    for (int i = 0; i < 19; ++i) {
        MidiTrackBuilder t;
        const int channel = i % 16 == 9 ? 10 : i % 16;
        t.note(uint32_t(i) * 120, 240, channel, 48 + i);
        tracks.push_back(t.bytes());
    }
    return midi_file(1, fixture_division, tracks);
}

// Two and a half minutes of sixteenth notes on six channels with pitch
// bends: far more than the player's 65535 bytes, but it fits thinned.
inline std::vector<uint8_t> large_fixture() {
    std::vector<std::vector<uint8_t>> tracks;
    MidiTrackBuilder conductor;
    conductor.tempo(0, 500000);
    tracks.push_back(conductor.bytes());
    for (int channel = 0; channel < 6; ++channel) {
        MidiTrackBuilder t;
        t.program(0, channel, channel * 8);
        for (uint32_t step = 0; step < 1200; ++step) {
            const uint32_t at = step * 120;
            t.note(at, 100, channel, 48 + channel * 5 + int(step % 12),
                   40 + int((step * 7 + channel) % 80));
            if (step % 4 == 0) t.bend(at + 60, channel, 8192 + int(step % 8) * 300);
        }
        tracks.push_back(t.bytes());
    }
    return midi_file(1, fixture_division, tracks);
}

// A note every 62.5 ms on eight instruments, all equally loud: at 10,000
// notes too large for the player even with the other thinning steps, so
// that some notes are left out; at 14,000 so large that the song must also
// end early.
inline std::vector<uint8_t> equal_notes_fixture(uint32_t steps) {
    MidiTrackBuilder t;
    for (int channel = 0; channel < 8; ++channel)
        t.program(0, channel, channel * 8);
    for (uint32_t step = 0; step < steps; ++step)
        t.note(step * 60, 50, int(step % 8), 48 + int(step % 24));
    return midi_file(0, fixture_division, {t.bytes()});
}

// Two and a half minutes of three-note chords every half second on four
// instruments, one a channel, each chord ringing into the next: more notes
// sound than there are voices, and a chord taking voices from the others'
// instruments loads timbres for most of its notes, which makes the song too
// large for the player unless the instruments keep their voices.
inline std::vector<uint8_t> many_instruments_fixture() {
    MidiTrackBuilder t;
    for (int channel = 0; channel < 4; ++channel)
        t.program(0, channel, channel * 10);
    for (uint32_t step = 0; step < 300; ++step)
        for (int channel = 0; channel < 4; ++channel)
            for (int k = 0; k < 3; ++k)
                t.note(step * 480 + uint32_t(channel) * 120, 600, channel,
                       48 + channel * 3 + 4 * k + int(step % 5), 80);
    return midi_file(0, fixture_division, {t.bytes()});
}

// Ten minutes at tempos that the player's whole-millisecond arithmetic cannot
// take as they are (a new one every 20 seconds), a chord and a melody note
// on every eighth.
inline std::vector<uint8_t> ten_minutes_fixture() {
    MidiTrackBuilder t;
    const uint32_t tempos[] = {483871, 517241, 612245, 428571, 555555, 499999, 697674, 361445};
    double seconds = 0;
    uint32_t tick = 0;
    int segment = 0;
    while (seconds < 600) {
        const uint32_t tempo = tempos[segment % 8];
        t.tempo(tick, tempo);
        const double eighth = tempo / 2e6;
        for (double start = seconds; seconds < start + 20 && seconds < 600;
             seconds += eighth, tick += 240) {
            t.note(tick, 200, 0, 60 + int(tick / 240 % 12), 100);
            if (tick % 960 == 0)
                for (int key : {48, 52, 55})
                    t.note(tick, 900, 1, key, 80);
        }
        ++segment;
    }
    return midi_file(0, fixture_division, {t.bytes(tick)});
}

// A minute of a band: a melody in sixteenths under a sustain pedal that is
// down two and a half seconds of every three, string chords of two and a
// half seconds every two, a bass every second and a kick and snare every
// half second. Wherever it is cut into song images after its second second,
// notes and the pedal are held across the cut.
inline std::vector<uint8_t> band_minute_fixture() {
    MidiTrackBuilder t;
    t.tempo(0, 500000).program(0, 0, 0).program(0, 1, 48).program(0, 2, 33);
    for (uint32_t step = 0; step < 480; ++step)
        t.note(step * 120, 100, 0, 60 + int(step * 5 % 19), 90 + int(step % 3) * 10);
    for (uint32_t pedal = 0; pedal < 60; pedal += 3)
        t.controller(pedal * 960, 0, 64, 127).controller(pedal * 960 + 2400, 0, 64, 0);
    for (uint32_t chord = 0; chord < 30; ++chord)
        for (int key : {48, 52, 55})
            t.note(chord * 1920, 2400, 1, key + int(chord % 4) * 2, 70);
    for (uint32_t beat = 0; beat < 60; ++beat)
        t.note(beat * 960, 800, 2, 36 + int(beat % 5), 100);
    for (uint32_t half = 0; half < 120; ++half)
        t.note(half * 480, 60, 9, half % 2 ? 38 : 36, 110);
    return midi_file(0, fixture_division, {t.bytes(60 * 960)});
}

// Nine quiet notes on nine instruments, held; a second later six loud notes
// on six other instruments, and a tenth of a second after them six more on
// six more: each of these takes the voice of a sounding note and must load
// its timbre there. With `drums`, a kick, a snare, a crash and a hi-hat come
// with each loud chord.
inline std::vector<uint8_t> stolen_chords_fixture(bool drums) {
    MidiTrackBuilder t;
    t.tempo(0, 500000);
    const int held[9] = {0, 11, 16, 24, 32, 48, 56, 71, 80};
    for (int channel = 0; channel < 9; ++channel)
        t.program(0, channel, held[channel]).note(0, 2880, channel, 45 + channel * 4, 40);
    const int first[6] = {6, 12, 19, 25, 57, 81}, second[6] = {7, 13, 22, 26, 60, 104};
    for (int i = 0; i < 6; ++i) {
        const int channel = 10 + i;
        t.program(0, channel, first[i]).note(960, 960, channel, 52 + i * 3, 127);
        t.program(1000, channel, second[i]).note(1056, 960, channel, 53 + i * 3, 127);
    }
    if (drums)
        for (uint32_t at : {960u, 1056u})
            for (int key : {36, 38, 49, 42})
                t.note(at, 60, 9, key, 110);
    return midi_file(0, fixture_division, {t.bytes(2880)});
}

inline std::vector<std::pair<std::string, std::vector<uint8_t>>> all_midi_fixtures() {
    return {{"chords", chords_fixture()},
            {"drums", drums_fixture()},
            {"controllers", controllers_fixture()},
            {"bendrange", bend_range_fixture()},
            {"smpte", smpte_fixture()},
            {"notempo", no_tempo_fixture()},
            {"running", running_status_fixture()},
            {"tracks20", twenty_tracks_fixture()},
            {"large", large_fixture()},
            {"tenmin", ten_minutes_fixture()},
            {"stolen", stolen_chords_fixture(true)}};
}

} // namespace
