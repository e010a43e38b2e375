// SPDX-License-Identifier: MIT
// Chip access and board detection, and the register composers of the
// operator store.
#include <cstdio>
#include <ostream>
#include <string>

#include "fm/fm_state.h"
#include "support/fm_driver_test.h"

namespace {

class ChipAccess : public EmulatedPcTest {
  protected:
    void SetUp() override {
        EmulatedPcTest::SetUp();
        io_port = 0x388;
    }
};

TEST_F(ChipAccess, WriteSendsLowBytesWithFortyOneStatusReads) {
    pc::bus_log_accesses(true);
    fm_write(0x1234, 0x5678);
    const auto &a = pc::bus_accesses();
    ASSERT_EQ(a.size(), 2u + 41u);
    EXPECT_TRUE(a[0].is_write && a[0].port == 0x388 && a[0].value == 0x34);
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(!a[i].is_write && a[i].port == 0x388) << i;
    EXPECT_TRUE(a[7].is_write && a[7].port == 0x389 && a[7].value == 0x78);
    for (size_t i = 8; i < a.size(); ++i)
        EXPECT_TRUE(!a[i].is_write && a[i].port == 0x388) << i;
    EXPECT_EQ(logged_pairs(), (std::vector<RegisterPair>{{0x34, 0x78}}));
}

TEST_F(ChipAccess, DetectsTheEmulatedCard) {
    EXPECT_EQ(fm_detect(), 1);
    // Detection leaves the timer flags cleared: an idle card on a PC bus.
    EXPECT_EQ(port_in(0x388), 0x06);
}

TEST_F(ChipAccess, AbsentCardIsNotDetected) {
    pc::card_set_absent(true);
    EXPECT_EQ(port_in(0x388), 0xFF);
    EXPECT_EQ(port_in(0x389), 0xFF);
    EXPECT_EQ(fm_detect(), 0);
}

// Status bytes scripted in place of the chip's: one before timer 1 is
// started, one after.
struct ScriptedStatus {
    uint8_t before, after;
    uint16_t detected;
};

// Printed and named by the two status bytes, before the timer and after it.
void PrintTo(const ScriptedStatus &s, std::ostream *os) {
    char text[32];
    snprintf(text, sizeof text, "status %02X then %02X", s.before, s.after);
    *os << text;
}
std::string status_name(const ::testing::TestParamInfo<ScriptedStatus> &p) {
    char text[16];
    snprintf(text, sizeof text, "%02XThen%02X", p.param.before, p.param.after);
    return text;
}

class DetectionTruthTable : public ChipAccess,
                            public ::testing::WithParamInterface<ScriptedStatus> {};

TEST_P(DetectionTruthTable, FollowsTheTopThreeStatusBits) {
    ScriptedStatus s = GetParam();
    pc::bus_set_read_hook([s](uint16_t port) -> std::optional<uint8_t> {
        if (port != 0x388) return std::nullopt;
        return pc::card_register(0x04) == 0x21 ? s.after : s.before;
    });
    EXPECT_EQ(fm_detect(), s.detected);
}

INSTANTIATE_TEST_SUITE_P(Status, DetectionTruthTable,
                         ::testing::Values(ScriptedStatus{0xFF, 0xFF, 0}, // nothing on the bus
                                           ScriptedStatus{0x00, 0xC0, 1}, // a chip
                                           ScriptedStatus{0x06, 0xC6, 1}, // a chip on a PC card
                                           ScriptedStatus{0x00, 0x00, 0}, // timer never expired
                                           ScriptedStatus{0x20, 0xC0, 0}, // a flag before the start
                                           ScriptedStatus{0x00, 0xE0, 0}), // timer 2 flag too
                         status_name);

class OperatorStore : public FmDriverTest {
  protected:
    void SetUp() override {
        FmDriverTest::SetUp();
        pc::card_clear_writes();
    }
};

TEST_F(OperatorStore, LevelFollowsTheVoiceVolume) {
    struct Case {
        uint8_t output_level, volume, sent;
    };
    const Case cases[] = {{0, 127, 0}, {0, 64, 31}, {0, 1, 63}, {0, 0, 63}, {15, 127, 15}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "level " << int(c.output_level) << " volume " << int(c.volume));
        operator_params[3].value[output_level] = c.output_level; // carrier of voice 0
        voice_volume[0] = c.volume;
        auto writes = writes_of([] { fm_write_level(3); });
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], (RegisterPair{0x43, c.sent}));
    }
}

TEST_F(OperatorStore, TwoSlotLoadSendsTheChipWideRegistersTwice) {
    const uint16_t row[13] = {0, 1, 0, 15, 7, 0, 2, 4, 0, 0, 0, 1, 0};
    auto writes = writes_of([&] {
        fm_load_slot(0, row, 0);
        fm_load_slot(3, row, 0);
    });
    EXPECT_EQ(writes.size(), 8u + 7u);
    int bd = 0, note_select_writes = 0;
    for (auto [reg, value] : writes) {
        bd += reg == 0xBD;
        note_select_writes += reg == 0x08;
    }
    EXPECT_EQ(bd, 2);
    EXPECT_EQ(note_select_writes, 2);
}

TEST_F(OperatorStore, KeepsOnlyLowBytes) {
    uint16_t row[13] = {};
    row[multiple] = 0x0105;
    fm_load_slot(4, row, 0x0107);
    EXPECT_EQ(operator_params[4].value[multiple], 5);
    EXPECT_EQ(operator_params[4].value[wave], 3);
}

TEST_F(OperatorStore, DisabledWaveSelectSendsSinesAndKeepsTheStoredWave) {
    fm_enable_wave_select(0);
    EXPECT_EQ(pc::card_register(0x01), 0x00);
    uint16_t row[13] = {};
    auto writes = writes_of([&] { fm_load_slot(4, row, 3); });
    EXPECT_EQ(writes.back(), (RegisterPair{0xE4, 0}));
    EXPECT_EQ(operator_params[4].value[wave], 3);
    fm_enable_wave_select(1);
    writes = writes_of([] { fm_write_wave(4); });
    EXPECT_EQ(writes.back(), (RegisterPair{0xE4, 3}));
}

TEST_F(OperatorStore, AnyNonzeroChipOptionCountsAsOn) {
    auto writes = writes_of([] { fm_set_chip_options(5, 0, 1); });
    EXPECT_EQ(writes, (std::vector<RegisterPair>{{0xBD, 0x80}, {0x08, 0x40}}));
}

TEST_F(OperatorStore, FeedbackIsNotMasked) {
    uint16_t row[13] = {};
    row[feedback] = 9; // spills into the upper nibble
    row[modulated] = 0;
    auto writes = writes_of([&] { fm_load_slot(0, row, 0); });
    EXPECT_NE(std::find(writes.begin(), writes.end(), RegisterPair{0xC0, 0x13}), writes.end());
}

} // namespace
