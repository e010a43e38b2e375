// SPDX-License-Identifier: MIT
// The timbres of our bank that have to sound like their names, each played
// through the player and measured: the partials that make a plucked or
// struck sound, the bell at its written pitch, the square lead's odd
// harmonics under its fundamental and the clarinet's, and how long each
// rings.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "tools/analysis/timbre_sound.h"

using namespace songtool;

namespace {

struct Partial {
    double multiple;
    double at_least, at_most; // dB under the strongest partial
    bool late = false;        // at 0.5-0.7 s, not just after the attack
};

struct TimbreCase {
    const char *name;
    const char *note;
    std::vector<Partial> partials;
    double fall_20_min, fall_20_max; // seconds, while held; -1: never
    double fall_40_min = -1, fall_40_max = 99;
};

void PrintTo(const TimbreCase &c, std::ostream *out) { *out << c.name << " " << c.note; }

constexpr double never = -1;
constexpr double silent = -300; // no lower bound on a partial

const TimbreCase cases[] = {
    // Overtones at the strike, and some left once it settles.
    {"epiano", "c4", {{1, -1, 0}, {2, -15, -3}, {3, -35, -10}, {2, -25, -3, true}}, 0.6, 2.0},
    {"pluck", "c4", {{1, -1, 0}, {2, -12, -3}, {3, -25, -6}, {2, -35, -10, true}}, 0.6, 2.0},
    {"pizzicato", "c4", {{2, -10, 0}, {3, -20, -3}}, 0.2, 0.8},
    // A wooden bar: its fourth partial, little else.
    {"marimba", "c5", {{1, -1, 0}, {4, -20, -6}, {2, silent, -40}, {3, silent, -40}}, 0.1, 0.6},
    // At its pitch: nothing an octave above or below the note, a long ring.
    {"bell", "c5", {{1, -3, 0}, {0.5, silent, -40}, {2, silent, -40}, {6, -12, 0}}, 1.0, 3.0},
    // A square: odd harmonics only, falling under the fundamental.
    {"square",
     "c5",
     {{1, -1, 0}, {3, -14, -8}, {5, -20, -10}, {2, silent, -40}, {4, silent, -40}},
     never,
     never},
    // A clarinet: odd harmonics falling from the fundamental, held.
    {"clarinet",
     "c4",
     {{1, -1, 0}, {3, -16, -6}, {5, -24, -8}, {7, silent, -20}, {2, silent, -40}, {4, silent, -40}},
     never,
     never},
    // Bright and ringing for about a second.
    {"banjo", "g4", {{1, -1, 0}, {2, -12, 0}, {3, -20, 0}, {5, -20, 0}}, 0.4, 1.2, 0.8, 2.5},
};

class Timbre : public ::testing::TestWithParam<TimbreCase> {};

TEST_P(Timbre, SoundsLikeItsName) {
    const TimbreCase &c = GetParam();
    TimbreSound sound =
        measure_timbre(std::string(SONGS_DIR) + "/instruments.bank", c.name, c.note, "");
    std::string shown = describe_timbre(c.name, sound);
    ASSERT_EQ(sound.partials.size(), sound.late_partials.size()) << shown;
    for (const Partial &p : c.partials) {
        size_t index = p.multiple < 1 ? 0 : static_cast<size_t>(p.multiple);
        ASSERT_LT(index, sound.partials.size());
        double level = (p.late ? sound.late_partials : sound.partials)[index];
        EXPECT_GE(level, p.at_least) << p.multiple << "x " << (p.late ? "late" : "early") << "\n"
                                     << shown;
        EXPECT_LE(level, p.at_most) << p.multiple << "x " << (p.late ? "late" : "early") << "\n"
                                    << shown;
    }
    if (c.fall_20_min == never) {
        EXPECT_EQ(sound.fall_20, never) << shown;
    } else {
        EXPECT_GE(sound.fall_20, c.fall_20_min) << shown;
        EXPECT_LE(sound.fall_20, c.fall_20_max) << shown;
    }
    if (c.fall_40_min > 0) {
        EXPECT_GE(sound.fall_40, c.fall_40_min) << shown;
        EXPECT_LE(sound.fall_40, c.fall_40_max) << shown;
    }
}

// A word that the compiler takes but that names no note (a rest) is
// refused before anything plays.
TEST(TimbreSound, NeedsTheNameOfANote) {
    const std::string bank = std::string(SONGS_DIR) + "/instruments.bank";
    for (const char *word : {"r", "_", "c", "h4", "c4/8"}) {
        try {
            measure_timbre(bank, "piano", word, "");
            ADD_FAILURE() << word << " was played";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("is not a note"), std::string::npos) << e.what();
        }
    }
}

// What songtool timbre refuses names what is wrong: the bank when it lacks
// the timbre, the note when the chip cannot play it, never a score of the
// program's own.
TEST(TimbreSound, RefusalsNameTheBankOrTheNote) {
    const std::string bank = std::string(SONGS_DIR) + "/instruments.bank";
    const std::pair<std::vector<std::string>, std::string> refusals[] = {
        {{bank, "nosuch"}, "songtool: " + bank + ": unknown timbre 'nosuch'\n"},
        {{bank, "piano", "c9"}, "songtool: note 'c9' is MIDI 120; the chip plays MIDI 12 to 107\n"},
        {{bank, "pi ano"}, "songtool: 'pi ano' is no timbre's name\n"},
    };
    for (const auto &[arguments, said] : refusals) {
        std::vector<std::string> command = {"timbre"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ProgramResult result = run_program(SONGTOOL_PATH, command);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, said);
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, Timbre, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<TimbreCase> &p) {
                             return std::string(p.param.name);
                         });

} // namespace
