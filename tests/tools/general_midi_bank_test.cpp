// SPDX-License-Identifier: MIT
// Our General MIDI bank: every program and drum names a timbre it defines,
// bank files are read with clear errors, and every program, rendered by the
// real player, sounds at its note's pitch, as loud as the others, and fades
// as a struck or plucked sound does or holds as a blown or bowed one does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "support/midi_builder.h"
#include "support/pitch.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "tools/midi_import/general_midi_bank.h"
#include "tools/midi_import/midi_import.h"
#include "tools/song_files/song_file.h"

namespace {

using songtool::GeneralMidiBank;

TEST(GeneralMidiBank, OursDefinesEveryProgramTheFiveDrumsAndThePercussionMap) {
    const GeneralMidiBank &bank = songtool::builtin_general_midi_bank();
    for (size_t p = 0; p < 128; ++p)
        EXPECT_FALSE(bank.programs[p].empty()) << p;
    for (int key = 35; key <= 81; ++key)
        EXPECT_TRUE(bank.percussion[static_cast<size_t>(key)].defined) << key;
    EXPECT_EQ(bank.percussion[36].rhythm[0].drum, songtool::bass_drum_voice);
    EXPECT_EQ(bank.percussion[42].rhythm[0].drum, songtool::hihat_voice);
}

struct BadBank {
    const char *name;
    const char *text;
    const char *message;
};

void PrintTo(const BadBank &c, std::ostream *os) { *os << c.name; }

class BadBankFile : public ::testing::TestWithParam<BadBank> {};

TEST_P(BadBankFile, IsRefusedWithItsPlace) {
    GeneralMidiBank bank = songtool::builtin_general_midi_bank();
    try {
        songtool::read_general_midi_bank("my.bank", GetParam().text, bank);
        songtool::check_general_midi_bank("my.bank", bank);
        FAIL() << "no error";
    } catch (const songtool::SourceError &e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBankFile,
    ::testing::Values(
        BadBank{"UnknownStatement", "\n  voice 3 piano",
                "my.bank:2:3: a General MIDI bank holds timbre, program, rhythm and drum lines, "
                "not 'voice'"},
        BadBank{"ProgramOutOfRange", "program 120-130 piano",
                "my.bank:1:9: '120-130' is not within 0 to 127"},
        BadBank{"ProgramOfNoTimbre", "program 5 nothing",
                "my.bank: program 5 names the timbre 'nothing', which the bank does not define"},
        BadBank{"DrumWithoutMelodicSound", "drum 38 rhythm=sd ring=100",
                "my.bank:1:1: a drum needs its melodic sound (melodic=timbre:note)"},
        BadBank{"PitchOnASnare", "drum 38 rhythm=sd:40 melodic=snare:40",
                "my.bank:1:9: only the bass drum of rhythm mode takes a pitch, not sd"},
        BadBank{"TwoOperatorSnare", "rhythm sd=grand-piano",
                "my.bank: the rhythm drum sd needs a timbre of one operator, and 'grand-piano' has "
                "two"},
        BadBank{"TimbreError", "timbre x 0 1 2",
                "my.bank:1:14: the modulator needs 14 values, not 3"}),
    [](const ::testing::TestParamInfo<BadBank> &p) { return std::string(p.param.name); });

TEST(GeneralMidiBank, ABankFileReplacesWhatItNames) {
    GeneralMidiBank bank = songtool::builtin_general_midi_bank();
    songtool::read_general_midi_bank("my.bank",
                                     "timbre mine 0 1 0 15 0 1 0 8 20 0 0 0 1 0 | 0 1 0 15 0 1 0 8 "
                                     "0 0 0 0 0 0\nprogram 0 mine\n",
                                     bank);
    songtool::check_general_midi_bank("my.bank", bank);
    EXPECT_EQ(bank.programs[0], "mine");
    EXPECT_EQ(bank.programs[1], songtool::builtin_general_midi_bank().programs[1]);
}

// ------------------------------------------------------ rendered programs --

constexpr double chip_rate = 49716.0;
constexpr double note_seconds = 1.4;
constexpr double program_spacing = 2.0;
constexpr int test_key = 60;

std::vector<int16_t> read_wav(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size =
            b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | uint32_t(b[at + 7]) << 24;
        if (std::string(b.begin() + long(at), b.begin() + long(at) + 4) == "data") {
            for (size_t i = at + 8; i + 1 < std::min(b.size(), at + 8 + size); i += 2)
                samples.push_back(int16_t(b[i] | b[i + 1] << 8));
            break;
        }
        at += 8 + size;
    }
    return samples;
}

double rms_db(const std::vector<int16_t> &s, double from, double to) {
    const size_t a = size_t(from * chip_rate), b = std::min(s.size(), size_t(to * chip_rate));
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += double(s[i]) * s[i];
    return 10 * std::log10(sum / double(std::max<size_t>(1, b - a)) + 1e-9) -
           20 * std::log10(32768.0);
}

enum class Shape { fades, holds, any };

Shape shape_of(int program) {
    const int family = program / 8;
    if (family <= 1 || (family == 3 && program != 29 && program != 30) ||
        (family == 4 && program < 38) || (program >= 45 && program <= 47) ||
        (program >= 104 && program <= 108) || (program >= 112 && program <= 118))
        return Shape::fades;
    if (family == 2 || (program >= 40 && program <= 44) || (program >= 48 && program <= 54) ||
        (family >= 7 && family <= 9 && program != 83 && program != 84) ||
        (program >= 88 && program <= 95) || (program >= 109 && program <= 111))
        return Shape::holds;
    return Shape::any;
}

// Sound effects and noises have no pitch to check.
bool pitched(int program) { return program < 119 && program != 55 && program != 103; }

TEST(GeneralMidiBank, EveryProgramSoundsItsNoteEvenlyLoudWithTheShapeOfItsFamily) {
    MidiTrackBuilder t;
    t.tempo(0, 500000);
    const uint32_t ticks_per_second = 960;
    for (int p = 0; p < 128; ++p) {
        const uint32_t at = uint32_t(p * program_spacing * ticks_per_second);
        t.program(at, 0, p).note(at + 10, uint32_t(note_seconds * ticks_per_second), 0, test_key,
                                 100);
    }
    songtool::ImportResult result = songtool::import_midi(midi_file(0, 480, {t.bytes()}), {});
    const std::string song = scratch_path("programs.dat"), wav = scratch_path("programs.wav");
    songtool::write_file(song, result.song);
    ProgramResult run = run_program(TUNBOX_PATH, {song}, {{"TUNBOX_OUTPUT", "wav:" + wav}});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<int16_t> s = read_wav(wav);
    ASSERT_GT(s.size(), size_t((127 * program_spacing + note_seconds) * chip_rate));

    // The note's start in the render: the first sound after the lead-in.
    size_t first = 0;
    while (first < s.size() && std::abs(s[first]) < 64)
        ++first;
    const double start = double(first) / chip_rate;
    std::vector<double> loudness;
    for (int p = 0; p < 128; ++p) {
        const double on = start + p * program_spacing;
        const double early = rms_db(s, on + 0.05, on + 0.35);
        const double late = rms_db(s, on + 1.1, on + 1.35);
        // Its loudness: the loudest 20 ms of its first half second, so that
        // short and slowly swelling sounds are measured alike.
        double loudest = -200;
        for (double at = 0; at < 0.5; at += 0.01)
            loudest = std::max(loudest, rms_db(s, on + at, on + at + 0.02));
        loudness.push_back(loudest);
        if (pitched(p)) {
            const double hz = pitch_hz(s, chip_rate, on + 0.15);
            EXPECT_NEAR(12 * std::log2(hz / 261.63), 0, 0.5)
                << "program " << p << " sounds at " << hz << " Hz";
        }
        if (shape_of(p) == Shape::fades) {
            EXPECT_LT(late, early - 6) << "program " << p << " does not fade";
        }
        if (shape_of(p) == Shape::holds) {
            EXPECT_GT(late, early - 6)
                << "program " << p << " does not hold: " << early << " then " << late << " dB";
        }
    }
    std::vector<double> sorted = loudness;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[64];
    for (int p = 0; p < 128; ++p)
        EXPECT_NEAR(loudness[static_cast<size_t>(p)], median, 6)
            << "program " << p << " at " << loudness[static_cast<size_t>(p)]
            << " dB against the bank's median";
}

} // namespace
