// SPDX-License-Identifier: MIT
// The timer interrupt: install and remove, the BIOS time keeping, the
// countdown with its busy flag and catch-up rule.
#include "clock_test.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/emulated_pc/machine.h"
#include "platform/emulated_pc/parts.h"

namespace {

uint64_t controller_acknowledges() {
    uint64_t n = 0;
    for (const auto &a : pc::bus_accesses())
        if (a.is_write && a.port == 0x20 && a.value == 0x20) ++n;
    return n;
}

TEST_F(ClockTest, InstallTakesTheVectorAtTheStandardPeriod) {
    InterruptHandler bios = dos_get_vector(0x08);
    clock_set_rate(1243);
    pc::bus_log_accesses(true);
    clock_install();
    EXPECT_EQ(dos_get_vector(0x08), clock_interrupt);
    EXPECT_EQ(clock_previous_handler, bios);
    EXPECT_EQ(pc::pit_period(), 65536u);
    EXPECT_EQ(clock_count_high, 1);
    EXPECT_EQ(clock_count, 0);
    ASSERT_EQ(pc::bus_accesses().size(), 3u);
    EXPECT_EQ(pc::bus_accesses()[0].value, 0x36);
}

TEST_F(ClockTest, RemoveGivesBackTheVectorAndTheStandardPeriod) {
    InterruptHandler bios = dos_get_vector(0x08);
    clock_install();
    clock_set_tempo(480, 500000);
    clock_set_countdown(1);
    pc::run_until(pc::now() + 10 * 1243);
    size_t calls = script.calls.size();
    ASSERT_GT(calls, 0u);

    clock_remove();
    EXPECT_EQ(dos_get_vector(0x08), bios);
    EXPECT_EQ(pc::pit_period(), 65536u);
    // The BIOS has the timer to itself again: one tick an interrupt, and no
    // more sequencer.
    uint32_t ticks = pc::bios_tick_count();
    pc::run_until(pc::now() + 3 * 65536);
    EXPECT_EQ(pc::bios_tick_count(), ticks + 3);
    EXPECT_EQ(script.calls.size(), calls);
}

// ---- BIOS time keeping ----

TEST_F(ClockTest, StandardPeriodPassesEveryInterruptOn) {
    install_counted();
    clock_accumulator = 777;
    pc::bus_log_accesses(true);
    run_interrupts(5);
    EXPECT_EQ(pc::bios_tick_count(), 5u);
    // Every acknowledge is the BIOS's own.
    EXPECT_EQ(controller_acknowledges(), 5u);
    EXPECT_EQ(clock_accumulator, 777);
}

TEST_F(ClockTest, SongRateAcknowledgesUntilTheClocksCarry) {
    install_counted();
    clock_set_rate(1243);
    pc::bus_log_accesses(true);
    for (int i = 1; i <= 52; ++i) {
        run_interrupts(1);
        ASSERT_EQ(controller_acknowledges(), static_cast<uint64_t>(i));
    }
    EXPECT_EQ(pc::bios_tick_count(), 0u);
    run_interrupts(1);
    EXPECT_EQ(pc::bios_tick_count(), 1u);
    EXPECT_EQ(controller_acknowledges(), 53u); // this one the BIOS's
    EXPECT_EQ(clock_accumulator, 343);
}

// Over N interrupts at period P the BIOS handler runs floor((A + N P) / 65536)
// times, A being the accumulator at the start.
TEST_F(ClockTest, BiosRunsOncePerFullPeriodOfClocks) {
    struct Case {
        uint16_t count;
        uint16_t accumulator;
        uint32_t interrupts;
    };
    const Case cases[] = {
        {2, 65533, 1}, {2, 65534, 1},   {2, 65535, 1},      {65535, 0, 1},      {65535, 0, 2},
        {65535, 1, 1}, {1243, 0, 1000}, {6218, 12345, 500}, {621, 65000, 3000}, {0, 40000, 7},
    };
    install_counted();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << ", accumulator " << c.accumulator
                                        << ", " << c.interrupts << " interrupts");
        clock_set_rate(c.count);
        clock_accumulator = c.accumulator;
        uint32_t before = pc::bios_tick_count();
        run_interrupts(c.interrupts);
        uint64_t period = c.count == 0 ? 65536 : c.count;
        uint64_t clocks = c.accumulator + c.interrupts * period;
        EXPECT_EQ(pc::bios_tick_count() - before, clocks / 65536);
        EXPECT_EQ(clock_accumulator, clocks % 65536);
    }
}

TEST_F(ClockTest, RateChangeKeepsTheBiosPhase) {
    install_counted();
    clock_set_rate(1243);
    run_interrupts(10);
    EXPECT_EQ(clock_accumulator, 12430);
    clock_set_rate(0);
    run_interrupts(3);
    EXPECT_EQ(pc::bios_tick_count(), 3u);
    clock_set_rate(1243);
    EXPECT_EQ(clock_accumulator, 12430);
    // 12430 + 42 x 1243 = 64636: one more interrupt carries.
    run_interrupts(42);
    EXPECT_EQ(pc::bios_tick_count(), 3u);
    run_interrupts(1);
    EXPECT_EQ(pc::bios_tick_count(), 4u);
    EXPECT_EQ(clock_accumulator, 343);
}

// A minute of virtual time at any song rate, with the sequencer running and
// changing the tempo now and then, keeps the BIOS within a tick of what it
// counts at its own rate of 18.2065 a second.
TEST_F(ClockTest, BiosClockKeepsTimeWhateverTheSongRate) {
    const uint64_t minute = 60 * pc::timer_clock_hz;
    const int64_t expected = static_cast<int64_t>(minute / 65536); // 1092
    struct Song {
        uint16_t count;
        uint16_t ticks_per_call;
        uint16_t tempo_change_every; // calls; 0: never
    };
    const Song songs[] = {
        {1243, 1, 0}, {621, 3, 0},   {6218, 1, 0}, {1194, 2, 0},
        {0, 1, 0},    {65535, 1, 0}, {997, 5, 0},  {1243, 1, 250},
    };
    for (const Song &song : songs) {
        SCOPED_TRACE(testing::Message() << "count " << song.count);
        pc::machine_reset();
        script = TickScript{};
        clock_install();
        clock_set_rate(song.count);
        clock_set_countdown(1);
        script.otherwise.result = song.ticks_per_call;
        if (song.tempo_change_every != 0)
            script.otherwise.action = [&song] {
                static const uint16_t divisions[] = {480, 96, 960, 192};
                size_t n = script.calls.size();
                if (n % song.tempo_change_every == 0)
                    clock_set_tempo(divisions[(n / song.tempo_change_every) % 4], 500000);
            };
        pc::run_until(pc::now() + minute);
        EXPECT_LE(std::abs(static_cast<int64_t>(pc::bios_tick_count()) - expected), 1)
            << pc::bios_tick_count();
        EXPECT_FALSE(script.calls.empty());
    }
}

// ---- The countdown ----

TEST_F(ClockTest, NoTickUntilTheCountdownIsArmed) {
    install_counted();
    clock_set_rate(1243);
    run_interrupts(300);
    EXPECT_TRUE(script.calls.empty());

    clock_set_countdown(1);
    run_interrupts(1);
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0].interrupt, 301u);
    // The sequencer runs with interrupts enabled.
    EXPECT_TRUE(script.calls[0].interrupts_enabled);
}

// What a result does, given the interrupts that arrived during its call: the
// interrupts at which the next calls come (a repeated number is a call made
// at once, without waiting for another interrupt), and the countdown left.
TEST_F(ClockTest, ResultAndLateInterruptsSetTheNextCall) {
    struct Case {
        const char *what;
        uint16_t result;
        uint32_t during;
        std::vector<uint64_t> calls;
        uint16_t countdown_after;
    };
    // Every later call returns 2 and lets no interrupt arrive.
    const Case cases[] = {
        {"on time", 5, 0, {1, 6, 8}, 5},
        {"late, still before the next", 3, 2, {1, 4, 6}, 1},
        {"as late as the result", 3, 3, {1, 4, 6}, 2},
        // 5 arrived for 3 ticks: called again at once, 2 ticks dropped.
        {"overdue", 3, 5, {1, 6, 8}, 2},
        {"zero", 0, 0, {1, 1, 3}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pc::machine_reset();
        script = TickScript{};
        interrupts_delivered = 0;
        install_counted();
        clock_set_rate(1243);
        clock_set_countdown(1);
        script.steps.push_back({c.result, c.during, {}});
        script.otherwise.result = 2;

        run_interrupts(1 + c.during);
        EXPECT_EQ(clock_countdown, c.countdown_after);
        for (int i = 0; i < 20 && script.calls.size() < c.calls.size(); ++i)
            run_interrupts(1);
        std::vector<uint64_t> at;
        for (const TickCall &call : script.calls)
            at.push_back(call.interrupt);
        EXPECT_EQ(at, c.calls);
    }
}

TEST_F(ClockTest, ImmediateCallFollowsTheLastOneWithoutWaiting) {
    install_counted();
    clock_set_rate(1243);
    clock_set_countdown(1);
    script.steps.push_back({0, 0, {}});
    run_interrupts(1);
    ASSERT_EQ(script.calls.size(), 2u);
    EXPECT_LT(script.calls[1].time - script.calls[0].time, 1243u);
    EXPECT_TRUE(script.calls[1].interrupts_enabled);
}

// Interrupts during a long call keep the BIOS time and count down, and the
// sequencer is not entered again.
TEST_F(ClockTest, NestedInterruptsOnlyCount) {
    install_counted();
    clock_set_rate(32768); // the BIOS at every second interrupt
    clock_set_countdown(1);
    script.steps.push_back({10, 7, {}});
    run_interrupts(8);
    EXPECT_EQ(pc::bios_tick_count(), 4u);
    EXPECT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(clock_countdown, 3);
    run_interrupts(3);
    ASSERT_EQ(script.calls.size(), 2u);
    EXPECT_EQ(script.calls[1].interrupt, 11u);
    EXPECT_EQ(script.deepest, 1);
}

// So many interrupts arrive during one call that the countdown passes 0
// again: the busy flag keeps the sequencer from being entered a second time.
TEST_F(ClockTest, BusyFlagKeepsTheSequencerFromBeingEnteredTwice) {
    install_counted();
    clock_set_rate(2);
    clock_set_countdown(1);
    script.steps.push_back({1, 65537, {}});
    run_interrupts(1);
    EXPECT_EQ(script.deepest, 1);
    // One interrupt more than the countdown can hold: due at once.
    ASSERT_GE(script.calls.size(), 2u);
    EXPECT_EQ(script.calls[1].interrupt, 65538u);
    EXPECT_EQ(pc::bios_tick_count(), 65538u * 2 / 65536);
    EXPECT_EQ(clock_busy, 0);
}

// A quotient of 0 gives one tick a millisecond. At that rate a song whose
// every tick writes ten FM registers (43 clocks each) keeps up tick for
// tick, and the foreground still sees Escape within a millisecond.
TEST_F(ClockTest, ShortestPeriodLeavesTheForegroundResponsive) {
    install_counted();
    clock_set_tempo(480, 0);
    ASSERT_EQ(clock_count, 1194);
    clock_set_countdown(1);
    script.otherwise.action = [] {
        for (int i = 0; i < 10 * 43; ++i)
            port_in(0x388);
    };
    const uint64_t key_time = pc::now() + 100 * pc::fast_idle_step;
    pc::place_key(key_time, 0x1B);
    while (!console_key_waiting()) {
    }
    EXPECT_LE(pc::now(), key_time + 2 * pc::fast_idle_step);
    EXPECT_EQ(console_read_char(), 0x1B);
    // No tick was dropped.
    EXPECT_EQ(script.calls.size(), interrupts_delivered);
    EXPECT_GT(interrupts_delivered, 90u);
}

// The sound device runs the machine in pieces, a buffer each, while the
// program waits for a key. The ticks and their writes come at the times
// that one run gives them: with a piece that ends on an edge, and with one
// that ends inside a tick long enough to let interrupts in, which are the
// tick's own.
struct DevicePiece {
    const char *name;
    uint64_t end_after_edge;    // clocks
    uint32_t interrupts_during; // of each tick
};

class DevicePieces : public ClockTest, public ::testing::WithParamInterface<DevicePiece> {
  protected:
    struct Times {
        std::vector<uint64_t> ticks, writes;
    };
    // Forty periods from power-on, in one run or in the device's pieces;
    // each tick writes a register of the card.
    Times run_periods(bool in_pieces) {
        const DevicePiece &c = GetParam();
        SetUp();
        install_counted();
        clock_set_rate(1243);
        clock_set_tempo(480, 500000);
        clock_set_countdown(1);
        // Every fourth tick lets interrupts in; the driver catches up after it.
        const auto write_a_register = [] {
            port_out(0x388, 0xA0);
            port_out(0x389, 0x41);
        };
        for (int tick = 0; tick < 40; ++tick)
            script.steps.push_back({1, tick % 4 == 1 ? c.interrupts_during : 0, write_a_register});
        script.otherwise.action = write_a_register;
        const uint64_t end = pc::now() + 40 * 1243;
        if (!in_pieces) pc::run_until(end);
        while (pc::now() < end)
            pc::run_for_device(std::max(pc::pit_next_edge() + c.end_after_edge, pc::now() + 1));
        // The last periods' ticks may still be to come in pieces.
        const uint64_t compared = end - 3 * 1243;
        Times times;
        for (const TickCall &call : script.calls)
            if (call.time < compared) times.ticks.push_back(call.time);
        for (const auto &write : pc::card_writes())
            if (write.time < compared) times.writes.push_back(write.time);
        return times;
    }
};

TEST_P(DevicePieces, GiveEveryTickAtItsTime) {
    const Times whole = run_periods(false), pieces = run_periods(true);
    ASSERT_GT(whole.ticks.size(), 10u);
    EXPECT_EQ(pieces.ticks, whole.ticks);
    EXPECT_EQ(pieces.writes, whole.writes);
}

INSTANTIATE_TEST_SUITE_P(Ends, DevicePieces,
                         ::testing::Values(DevicePiece{"OnAnEdge", 0, 0},
                                           DevicePiece{"AfterAnEdge", 7, 0},
                                           DevicePiece{"InsideALongTick", 300, 1}),
                         [](const ::testing::TestParamInfo<DevicePiece> &p) {
                             return p.param.name;
                         });

} // namespace
