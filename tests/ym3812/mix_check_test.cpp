// SPDX-License-Identifier: MIT
// Worked renders of whole voices, checked sample for sample on the clipped
// mix: a sine, the silent modulator's phase nudge, FM with feedback and a
// decaying envelope, feedback alone, deep tremolo and vibrato, and three
// drums. Each runs through both renderers: blocks and the slot pipeline.
#include <gtest/gtest.h>

#include <string>

#include "chip_fixture.h"
#include "ym3812/slot_pipeline.h"

namespace {

using namespace ym3812_test;

struct Span {
    size_t first;
    std::vector<int16_t> values;
};

struct MixCheck {
    const char *name;
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    std::vector<Span> spans;
    size_t sum_length;
    int64_t sum;
};

// Channel 3, modulator at offset 08 and carrier at 0B.
const std::vector<std::pair<uint8_t, uint8_t>> pure_sine = {
    {0x01, 0x20}, {0x28, 0x01}, {0x48, 0x3F}, {0x68, 0x00}, {0x88, 0x00},
    {0xE8, 0x02}, {0x2B, 0x21}, {0x4B, 0x00}, {0x6B, 0xF0}, {0x8B, 0x00},
    {0xC3, 0x00}, {0xA3, 0x00}, {0xB3, 0x32}};
const std::vector<int16_t> sine_start = {
    0,    213,  413,  612,  809,  1005, 1198, 1387, 1575, 1760, 1935, 2110, 2282, 2442, 2600, 2752,
    2896, 3032, 3168, 3290, 3408, 3510, 3606, 3696, 3776, 3848, 3912, 3966, 4008, 4040, 4062, 4084};

std::vector<std::pair<uint8_t, uint8_t>> with(std::vector<std::pair<uint8_t, uint8_t>> base,
                                              std::vector<std::pair<uint8_t, uint8_t>> changes,
                                              size_t at) {
    base.insert(base.begin() + static_cast<long>(at), changes.begin(), changes.end());
    return base;
}

const std::vector<MixCheck> &checks() {
    static const std::vector<MixCheck> all = {
        {"PureSine",
         pure_sine,
         {{0, sine_start},
          {64, {-13, -214, -414, -613, -810, -1006, -1199, -1388}},
          {100, {-4009}}},
         4096,
         -2060},
        {"SilentModulatorNudgesCarrier",
         [] {
             auto w = pure_sine;
             w[5] = {0xE8, 0x00}; // sine modulator, attack rate 0: silent but not muted
             return w;
         }(),
         {{0, sine_start}, {64, {12, -189, -389, -587, -786, -981, -1173, -1365, -1551}}},
         0,
         0},
        {"FeedbackFmDecaying",
         {{0x28, 0x21},
          {0x48, 0x10},
          {0x68, 0xF4},
          {0x88, 0x24},
          {0x2B, 0x21},
          {0x4B, 0x00},
          {0x6B, 0xF3},
          {0x8B, 0x35},
          {0xC3, 0x0A},
          {0xA3, 0x44},
          {0xB3, 0x32}},
         {{0, {0,    1667, 3290, 4062, 2564, -859, -3559, -3955, -2483, -711, 636,
               1623, 2174, 2584, 2812, 2968, 3032, 3050,  3066,  3032,  2968, 2842,
               2736, 2564, 2402, 2132, 1803, 1596, 1268,  858,   437,   162}},
          {100, {-2601}},
          {1000, {-1941}},
          {19999, {-1127}}},
         20000,
         816632},
        {"FeedbackSevenAlone",
         {{0x28, 0x21},
          {0x48, 0x00},
          {0x68, 0xF0},
          {0x88, 0x00},
          {0x2B, 0x01},
          {0x4B, 0x3F},
          {0x6B, 0x00},
          {0x8B, 0x00},
          {0xC3, 0x0F},
          {0xA3, 0x44},
          {0xB3, 0x32}},
         {{0, {0,     238,   1868,  -1031, 4074, -3977, 1893,  -1343, 3922,  -3945, 2026,
               -2953, -2813, -3933, 612,   3686, 3808,  -513,  -932,  -3747, 882,   363,
               37,    3870,  3520,  636,   4084, 2584,  -2881, 3726,  736,   3100}},
          {100, {4029}},
          {1000, {2461}}},
         4096,
         363983},
        {"DeepTremoloAndVibrato",
         [] {
             auto w = pure_sine;
             w[6] = {0x2B, 0xE1}; // carrier: tremolo, vibrato, sustaining
             return with(w, {{0xBD, 0xC0}}, 1);
         }(),
         {{0, sine_start},
          {1023, {-177, 11, 195, 379, 561, 742, 921, 1099}},
          {6720, {-843, -937, -1042, -1142, -1239, -1336, -1426, -1513}},
          {1000, {-3531}},
          {5000, {2502}}},
         40000,
         -45745},
        {"BassTomCymbal",
         {{0x30, 0x01}, {0x50, 0x10}, {0x70, 0xF0}, {0x90, 0x00}, {0x33, 0x01}, {0x53, 0x00},
          {0x73, 0xF0}, {0x93, 0x00}, {0xC6, 0x00}, {0xA6, 0x80}, {0xB6, 0x09}, {0xA7, 0x00},
          {0xB7, 0x0A}, {0x32, 0x01}, {0x52, 0x00}, {0x72, 0xF0}, {0x92, 0x00}, {0x35, 0x01},
          {0x55, 0x00}, {0x75, 0xF0}, {0x95, 0x00}, {0xA8, 0x00}, {0xB8, 0x0E}, {0xBD, 0x36}},
         {{0, {0,     224, 9120, -6322, -5726, -4846, -4262, -3416, -2896, -2046, -1560, 15572,
               16036, 382, 804,  1458,  1848,  18734, 19080, 3202,  3480,  3854,  4090,  4374}},
          {1000, {-20282}}},
         8192,
         -33544900},
    };
    return all;
}

void PrintTo(const MixCheck &check, std::ostream *os) { *os << check.name; }

class MixCheckTest : public testing::TestWithParam<std::tuple<MixCheck, bool>> {};

TEST_P(MixCheckTest, MatchesSampleForSample) {
    const auto &[check, by_slot] = GetParam();
    ym3812::Chip chip = reset_chip();
    for (auto [reg, value] : check.writes)
        write_now(chip, reg, value);
    size_t length = std::max<size_t>(check.sum_length, 1);
    for (const Span &s : check.spans)
        length = std::max(length, s.first + s.values.size());
    std::vector<int16_t> out(length);
    if (by_slot)
        ym3812::chip_render_mix_by_slot(chip, out.data(), length);
    else
        ym3812::chip_render_mix(chip, out.data(), length);

    for (const Span &s : check.spans) {
        std::vector<int16_t> got(out.begin() + static_cast<long>(s.first),
                                 out.begin() + static_cast<long>(s.first + s.values.size()));
        EXPECT_EQ(got, s.values) << "from sample " << s.first;
    }
    if (check.sum_length) {
        EXPECT_EQ(sum(out, 0, check.sum_length), check.sum);
    }
}

INSTANTIATE_TEST_SUITE_P(Voices, MixCheckTest,
                         testing::Combine(testing::ValuesIn(checks()), testing::Bool()),
                         [](const auto &param_info) {
                             return std::string(std::get<0>(param_info.param).name) +
                                    (std::get<1>(param_info.param) ? "_BySlot" : "_InBlocks");
                         });

} // namespace
