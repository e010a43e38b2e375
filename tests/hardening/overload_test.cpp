// SPDX-License-Identifier: MIT
// A song whose ticks cost more than their period, played live: a change of
// the rhythm mode on every tick (about a millisecond apart), each of which
// takes the FM driver some 6 ms of port time. The timer handler catches up
// for ever and never returns to the player's keyboard loop. The machine
// keeps such a song at the pace of the sound device all the same, and a
// request to end from outside stops it at once.
//
// In-process, in real time, with the sound device through SDL's disk
// driver: each case takes a second or two of wall time.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/emulated_pc/fm_card.h"
#include "platform/emulated_pc/sound_device_sink.h"
#include "platform/host/host_signals.h"
#include "support/player_test.h"
#include "support/scratch_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double timer_hz = 1193182;

// At the start-up tempo (480 ticks a quarter at 500000 us) a tick lasts
// 1.04 ms; every tick switches the rhythm mode on or off, under a note of
// voice 0, for `ticks` ticks.
Bytes overloaded_song(int ticks) {
    Bytes track = {0x00, 0x90, 57, 100};
    for (int i = 0; i < ticks; ++i)
        track.insert(track.end(), {0x01, 0xFF, 0x7F, 0x06, 0x00, 0x00, 0x3F, 0x00, 0x02,
                                   static_cast<uint8_t>(i % 2 == 0)});
    track.insert(track.end(), {0x00, 0x80, 57, 0, 0x00, 0xFF, 0x2F, 0x00});
    return join({header(1, 6, 480), chunk(track)});
}

class OverloadedSong : public PlayerTest {
  protected:
    // The player's machine with the sound device as its output (SDL's disk
    // driver writing to a file), and the break watched as the console does.
    void power_on() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", device_file_.c_str(), 1);
        PlayerTest::power_on();
        ASSERT_TRUE(pc::card_use_outputs("sound"));
        fm_detect_and_init(0x388);
        pc::signals_watch_break();
    }
    void TearDown() override {
        pc::card_close();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // Plays the song live and sends SIGTERM to this thread after `seconds`.
    void play_until_sigterm(double seconds) {
        vector_before_ = dos_get_vector(0x08);
        pthread_t player = pthread_self();
        Clock::time_point start = Clock::now();
        std::thread sender([&] {
            std::this_thread::sleep_until(start + std::chrono::duration<double>(seconds));
            signalled_ = Clock::now();
            pthread_kill(player, SIGTERM);
        });
        songtool::PlaybackTimes times = play(overloaded_song(6000));
        returned_ = Clock::now();
        sender.join();
        wall_seconds_ = std::chrono::duration<double>(returned_ - start).count();
        virtual_seconds_ = double(times.returned - times.start) / timer_hz;
    }

    // The seconds of sound that the device has received, once it has
    // played out.
    double device_seconds() {
        pc::card_close();
        // The device is left running once it has its last sound, as for a
        // program about to end; the disk driver's stdio buffer may still
        // hold that sound, which the end of a process would write out.
        fflush(nullptr);
        struct stat info;
        if (stat(device_file_.c_str(), &info) != 0) return 0;
        return double(info.st_size) / 2 / pc::chip_sample_rate;
    }

    ScratchFolder scratch_;
    std::string device_file_ = scratch_.path("device.raw");
    InterruptHandler vector_before_ = nullptr;
    Clock::time_point signalled_, returned_;
    double wall_seconds_ = 0, virtual_seconds_ = 0;
};

TEST_F(OverloadedSong, PlaysAtThePaceOfTheDeviceWithAllItsSound) {
    play_until_sigterm(1.5);
    // The song's 6000 ticks would take 37 s of virtual time; in 1.5 s of
    // play it reaches as far as the device has played, and no farther than
    // the latency target ahead (and the few percent by which the disk
    // driver plays faster than real time).
    double latency = pc::sound_latency_ms / 1000.0;
    ASSERT_LT(wall_seconds_, 2.0) << "the song was not stopped";
    EXPECT_LE(virtual_seconds_, wall_seconds_ * 1.05 + latency);
    EXPECT_GE(virtual_seconds_, wall_seconds_ * 0.8);
    EXPECT_GE(device_seconds(), virtual_seconds_ - latency);
}

TEST_F(OverloadedSong, SigtermDuringItsHandlerEndsItAtOnceWithTheTimerGivenBack) {
    play_until_sigterm(1.0);
    EXPECT_LT(returned_ - signalled_, std::chrono::milliseconds(100));
    EXPECT_EQ(song_ended, 0);
    EXPECT_EQ(pc::pit_period(), 65536u);
    EXPECT_EQ(dos_get_vector(0x08), vector_before_);
    EXPECT_EQ(clock_installed, 0);
}

} // namespace
