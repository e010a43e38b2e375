// SPDX-License-Identifier: MIT
// Places the notes of all 16 MIDI channels on the FM chip's voices: nine
// melodic voices, or six melodic voices and the five drums of rhythm mode.
// A note takes a free voice (preferring one that holds its timbre, so that
// none has to be loaded); when more notes sound than there are voices, one
// goes: the quietest and oldest, never the highest or the lowest melodic note
// while another can go. A note that goes before it starts is dropped, one
// that goes while it sounds is shortened; both are counted. A note struck
// at once with another of the same drum, or of the same key and timbre, is
// heard in that one's stroke: it is merged.
#pragma once

#include <cstdint>
#include <vector>

namespace songtool {

// Notes struck closer together than this are one stroke.
constexpr double same_stroke_seconds = 0.001;

// What a note asks of the chip.
struct VoiceRequest {
    double on = 0;
    double off = 0;
    double key_off = 0; // when its key was let go; later than that only a pedal holds it
    // Either a drum of rhythm mode (6-10) or a melodic timbre (an index of the
    // caller's), tried in order: a percussion key may give several.
    struct Choice {
        int drum = -1;
        int timbre = -1;
    };
    std::vector<Choice> choices;
    int key = 60;           // the pitch, for the melodic notes the policy keeps
    double loudness_db = 0; // at its start, 0 loudest
    // How it fades while held: at decay_db_per_s down to sustain_db below its
    // start, then on at sustain_fade_db_per_s.
    double decay_db_per_s = 0;
    double sustain_db = 0;
    double sustain_fade_db_per_s = 0;
    bool melodic = true; // part of the music's lines (not a percussion sound)
    // Percussion sounds on melodic voices take only free voices in rhythm
    // mode, where the drums can stand in for them.
    bool steals = true;
};

struct VoicePlacement {
    int voice = -1;  // -1: dropped
    int choice = -1; // which of the request's choices it took
    double off = 0;  // when it ends on the chip (earlier than asked when shortened)
    bool shortened = false;
    // Struck at once with another note of the same drum, or of the same key
    // and timbre: one stroke sounds both, that of the note `merged_into`.
    bool merged = false;
    int merged_into = -1;
};

struct AllocationCounts {
    int placed = 0; // merged ones included
    int dropped = 0;
    int shortened = 0;
    int merged = 0;
};

// How hard the allocator keeps each timbre on the voices that hold it.
struct TimbreKeeping {
    // A voice whose timbre a note asked for less than this long ago (and no
    // other voice holds) is not given another timbre while a sounding note
    // of the new note's timbre can make way for it: that note is shortened,
    // no timbre is loaded. 0: timbres are loaded wherever a voice is free.
    double hold_seconds = 0;
};

// `requests` in order of their start. Rhythm mode gives voices 0-5 to the
// melodic notes and 6-10 to the drums; otherwise voices 0-8 are melodic and
// drum choices are passed over.
std::vector<VoicePlacement> allocate_voices(const std::vector<VoiceRequest> &requests,
                                            bool rhythm_mode, AllocationCounts &counts,
                                            TimbreKeeping keeping = {});

} // namespace songtool
