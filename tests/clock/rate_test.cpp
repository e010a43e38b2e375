// SPDX-License-Identifier: MIT
// The timer's rate, the countdown and the tempo conversion.
#include "clock_test.h"

namespace {

using PortWrite = std::pair<int, int>; // port, value

std::vector<PortWrite> port_writes() {
    std::vector<PortWrite> writes;
    for (const auto &a : pc::bus_accesses())
        if (a.is_write) writes.emplace_back(a.port, a.value);
    return writes;
}

TEST_F(ClockTest, TempoBecomesTheTimerCount) {
    struct Case {
        uint16_t division;
        int32_t tempo;
        uint16_t count; // 0: the standard period
    };
    const Case cases[] = {
        {480, 500000, 1243},
        {96, 500000, 6218},
        {960, 500000, 621},
        {0, 500000, 0},
        {0, 16777215, 0},
        // The tempo is cut to whole milliseconds first.
        {480, 500999, 1243},
        // The extremes that fit: two clocks, and 65535 clocks.
        {597, 1000, 2},
        {62, 3403000, 65535},
        // Longer than the timer can wait: the longest period.
        {107, 5873000, 0},
        {12, 1000000, 0},
        {1, 16777215, 0},
        // Under two clocks (one clock would leave the machine nothing but
        // timer interrupts), or under a millisecond a quarter note: one
        // millisecond a tick.
        {1194, 1000, 1194},
        {480, 0, 1194},
        {480, 999, 1194},
        {1195, 1000, 1194},
        {65535, 54000, 1194},
    };
    // Held off: at a period of one clock the machine would do nothing but
    // take timer interrupts.
    interrupts_disable();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "division " << c.division << ", tempo " << c.tempo);
        clock_set_tempo(c.division, c.tempo);
        EXPECT_EQ(clock_count, c.count);
        EXPECT_EQ(clock_count_high, c.count == 0 ? 1 : 0);
        EXPECT_EQ(pc::pit_period(), c.count == 0 ? 65536u : c.count);
    }
}

TEST_F(ClockTest, SetRateProgramsChannelZeroLowByteThenHigh) {
    clock_set_rate(1243);
    pc::bus_log_accesses(true);
    clock_set_rate(0);
    EXPECT_EQ(port_writes(), (std::vector<PortWrite>{{0x43, 0x36}, {0x40, 0x00}, {0x40, 0x00}}));
    EXPECT_EQ(clock_count_high, 1);
    EXPECT_EQ(clock_count, 0);
    EXPECT_EQ(pc::pit_period(), 65536u);

    pc::bus_clear_accesses();
    clock_set_rate(0x1234);
    EXPECT_EQ(port_writes(), (std::vector<PortWrite>{{0x43, 0x36}, {0x40, 0x34}, {0x40, 0x12}}));
    EXPECT_EQ(clock_count_high, 0);
    EXPECT_EQ(clock_count, 0x1234);
    EXPECT_EQ(pc::pit_period(), 0x1234u);
}

// Both contexts call these: each puts the caller's interrupt state back and
// never just enables.
TEST_F(ClockTest, RateAndCountdownKeepTheCallersInterruptState) {
    const std::pair<const char *, std::function<void()>> operations[] = {
        {"clock_set_rate", [] { clock_set_rate(621); }},
        {"clock_set_tempo", [] { clock_set_tempo(480, 500000); }},
        {"clock_set_countdown", [] { clock_set_countdown(7); }},
    };
    for (const auto &[name, operation] : operations) {
        SCOPED_TRACE(name);
        interrupts_disable();
        operation();
        EXPECT_FALSE(pc::interrupt_flag());
        interrupts_enable();
        operation();
        EXPECT_TRUE(pc::interrupt_flag());
    }
    EXPECT_EQ(clock_countdown, 7);
}

// A tick that sets a rate cannot come between the foreground's update of the
// count and its three writes to the timer: the count kept and the timer's
// period stay the same.
TEST_F(ClockTest, SetRateHoldsTicksOffDuringItsUpdate) {
    install_counted();
    clock_set_rate(2);
    clock_set_countdown(1);
    script.steps.push_back({1, 0, [] { clock_set_rate(5000); }});
    // With a period of two clocks an edge falls inside the three writes.
    clock_set_rate(3);
    ASSERT_GE(script.calls.size(), 1u);
    EXPECT_EQ(clock_count, 5000);
    EXPECT_EQ(pc::pit_period(), 5000u);
}

} // namespace
