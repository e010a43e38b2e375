// SPDX-License-Identifier: MIT
// The chip model against the die: each register log of the die vectors is
// rendered from reset by both renderers, and every sample must equal the
// die's own output. A mismatch names the case, the renderer, the first
// differing sample and both values.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "chip_fixture.h"
#include "register_log.h"
#include "ym3812/output.h"
#include "ym3812/slot_pipeline.h"

namespace {

using namespace ym3812;
using namespace ym3812_test;

const std::filesystem::path vector_folder = YM3812_DIE_VECTORS;

// The cases: every log of the folder, by name, in order.
std::vector<std::string> case_names() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(vector_folder, error))
        if (entry.path().extension() == ".log") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The die's output: mono 16-bit samples at the chip's rate. Empty with a
// failure when the file is not that.
std::vector<int16_t> read_die_output(const std::filesystem::path &path) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return {};
    }
    std::vector<int16_t> samples;
    if (info.channels != 1 || info.samplerate != 49716) {
        ADD_FAILURE() << path << ": " << info.channels << " channels at " << info.samplerate
                      << " Hz";
    } else {
        samples.resize(static_cast<size_t>(info.frames));
        const sf_count_t got = sf_readf_short(file, samples.data(), info.frames);
        if (got != info.frames) {
            ADD_FAILURE() << path << ": read " << got << " of " << info.frames << " samples";
            samples.clear();
        }
    }
    sf_close(file);
    return samples;
}

// The slot pipeline alone, through the DAC.
void render_by_slot(Chip &chip, int16_t *out, size_t count) {
    chip_render_mix_by_slot(chip, out, count);
    for (size_t i = 0; i < count; ++i)
        out[i] = dac_output(out[i]);
}

void expect_die_output(const std::string &name, const char *renderer,
                       const std::vector<int16_t> &model, const std::vector<int16_t> &die) {
    const auto [m, d] = std::mismatch(model.begin(), model.end(), die.begin());
    if (m == model.end()) return;
    const size_t first = static_cast<size_t>(m - model.begin());
    size_t differing = 0;
    for (size_t i = first; i < model.size(); ++i)
        differing += model[i] != die[i];
    ADD_FAILURE() << name << ", " << renderer << ": sample " << first << " is " << *m
                  << ", the die's is " << *d << " (" << differing << " of " << model.size()
                  << " samples differ)";
}

class DieVector : public testing::TestWithParam<std::string> {};

TEST_P(DieVector, BothRenderersMatchTheDie) {
    const std::string &name = GetParam();
    ym3812_log::RegisterLog log;
    ASSERT_TRUE(ym3812_log::read_register_log((vector_folder / (name + ".log")).string(), log))
        << name;
    const std::vector<int16_t> die = read_die_output(vector_folder / (name + ".flac"));
    ASSERT_EQ(die.size(), log.end) << name << ": the die's output and the log differ in length";

    std::vector<int16_t> by_blocks(log.end), by_slot(log.end);
    Chip blocks = reset_chip();
    Chip slots = reset_chip();
    ym3812_log::play_register_log(log, blocks, by_blocks.data(), log.end, chip_render);
    ym3812_log::play_register_log(log, slots, by_slot.data(), log.end, render_by_slot);
    expect_die_output(name, "blocks", by_blocks, die);
    expect_die_output(name, "slot pipeline", by_slot, die);
    EXPECT_TRUE(blocks == slots) << name << ": the two renderers end in different states";
}

INSTANTIATE_TEST_SUITE_P(Die, DieVector, testing::ValuesIn(case_names()), [](const auto &param) {
    std::string id = param.param;
    std::replace(id.begin(), id.end(), '-', '_');
    return id;
});

// A lost file would otherwise only shrink the list of cases.
TEST(DieVectors, AllCasesArePresent) { EXPECT_EQ(case_names().size(), 71u); }

} // namespace
