// SPDX-License-Identifier: MIT
// The warm initialisation: its 403 register writes in order, and the chip
// and driver state they leave.
#include "fm/fm_state.h"
#include "support/emulated_pc_test.h"

namespace {

constexpr uint8_t operator_offsets[18] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                          0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
constexpr bool carrier[18] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
constexpr int channel_of[18] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8};

// What the default rows compose to: level, attack/decay, sustain/release,
// flags/multiple, and the channel byte of a modulator.
struct SlotBytes {
    int level, attack_decay, sustain_release, flags_multiple, channel;
};
constexpr SlotBytes modulator_bytes{0x4F, 0xF1, 0x53, 0x01, 0x06};
constexpr SlotBytes carrier_bytes{0x00, 0xF2, 0x74, 0x11, -1};

std::vector<RegisterPair> expected_initialisation() {
    std::vector<RegisterPair> w;
    for (int reg = 0x01; reg <= 0xF5; ++reg)
        w.emplace_back(reg, 0);
    w.emplace_back(0x04, 6);
    for (int slot = 0; slot < 18; ++slot) {
        const SlotBytes &b = carrier[slot] ? carrier_bytes : modulator_bytes;
        int op = operator_offsets[slot];
        w.emplace_back(0xBD, 0);
        w.emplace_back(0x08, 0);
        w.emplace_back(0x40 + op, b.level);
        if (!carrier[slot]) w.emplace_back(0xC0 + channel_of[slot], b.channel);
        w.emplace_back(0x60 + op, b.attack_decay);
        w.emplace_back(0x80 + op, b.sustain_release);
        w.emplace_back(0x20 + op, b.flags_multiple);
        w.emplace_back(0xE0 + op, 0); // wave select is not yet enabled
    }
    w.emplace_back(0xBD, 0); // end of the mode setting
    w.emplace_back(0xBD, 0); // chip options
    w.emplace_back(0x08, 0);
    for (int slot = 0; slot < 18; ++slot)
        w.emplace_back(0xE0 + operator_offsets[slot], 0);
    w.emplace_back(0x01, 0x20);
    return w;
}

class Initialisation : public EmulatedPcTest {};

TEST_F(Initialisation, SendsItsWritesInOrder) {
    // Detection comes first and makes 6 writes of its own.
    auto writes = writes_of([] { EXPECT_EQ(fm_detect_and_init(0x388), 1); });
    ASSERT_EQ(writes.size(), 6u + 403u);
    std::vector<RegisterPair> init(writes.begin() + 6, writes.end());
    EXPECT_EQ(init, expected_initialisation());
}

TEST_F(Initialisation, LeavesTheChipSilentWithDefaultOperators) {
    fm_detect_and_init(0x388);
    EXPECT_EQ(pc::card_register(0x01), 0x20);
    EXPECT_EQ(pc::card_register(0x04), 0x06);
    EXPECT_EQ(pc::card_register(0x08), 0x00);
    EXPECT_EQ(pc::card_register(0xBD), 0x00);
    for (int slot = 0; slot < 18; ++slot) {
        SCOPED_TRACE(slot);
        const SlotBytes &b = carrier[slot] ? carrier_bytes : modulator_bytes;
        int op = operator_offsets[slot];
        EXPECT_EQ(pc::card_register(0x20 + op), b.flags_multiple);
        EXPECT_EQ(pc::card_register(0x40 + op), b.level);
        EXPECT_EQ(pc::card_register(0x60 + op), b.attack_decay);
        EXPECT_EQ(pc::card_register(0x80 + op), b.sustain_release);
        EXPECT_EQ(pc::card_register(0xE0 + op), 0);
    }
    for (int channel = 0; channel < 9; ++channel) {
        EXPECT_EQ(pc::card_register(0xA0 + channel), 0);
        EXPECT_EQ(pc::card_register(0xB0 + channel), 0);
        EXPECT_EQ(pc::card_register(0xC0 + channel), 0x06);
    }
    // And the driver's own state.
    EXPECT_EQ(voice_count, 9);
    EXPECT_EQ(rhythm_mode, 0);
    EXPECT_EQ(bend_range, 1);
    EXPECT_EQ(wave_select_enable, 0x20);
    for (int v = 0; v < 9; ++v) {
        EXPECT_EQ(voice_bend[v], 0x2000);
        EXPECT_EQ(voice_key[v], 0);
        EXPECT_EQ(voice_note[v], 0);
    }
    for (int v = 0; v < 11; ++v)
        EXPECT_EQ(voice_volume[v], 127);
}

TEST_F(Initialisation, RegisterFourOnlyGetsZeroThenSix) {
    io_port = 0x388;
    auto writes = writes_of([] { fm_init(); });
    std::vector<int> to_four;
    for (auto [reg, value] : writes)
        if (reg == 0x04) to_four.push_back(value);
    EXPECT_EQ(to_four, (std::vector<int>{0, 6}));
}

TEST_F(Initialisation, RunsInFullWhenNoBoardAnswers) {
    // Nothing at 0x300: every read floats high, detection fails, and the
    // whole initialisation still goes out to that port and the next.
    pc::bus_log_accesses(true);
    EXPECT_EQ(fm_detect_and_init(0x300), 0);
    int index_writes = 0, data_writes = 0;
    for (const auto &a : pc::bus_accesses()) {
        if (!a.is_write) continue;
        if (a.port == 0x300) ++index_writes;
        if (a.port == 0x301) ++data_writes;
    }
    EXPECT_EQ(index_writes, 6 + 403);
    EXPECT_EQ(data_writes, 6 + 403);
    EXPECT_TRUE(pc::card_writes().empty());
}

} // namespace
