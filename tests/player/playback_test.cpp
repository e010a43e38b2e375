// SPDX-License-Identifier: MIT
// Playback control on the emulated PC: the keys placed on virtual time, the
// sound switch and Escape, and the texts of a song played to its end.
#include "platform/emulated_pc/machine.h"
#include "player/playback.h"
#include "player/player_texts.h"
#include "support/player_test.h"

namespace {

const std::string start_text = playing_text;
const std::string end_text = played_to_end_text;

// The song's first tempo event sets 96 ticks to 500000 us: one tick is 6218
// timer clocks, a quarter note half a second.
constexpr uint64_t quarter = 96 * 6218;

// Voice 0 at velocity 100 and voice 1 at 90 from the start; a quarter later
// voice 0 again at 50; the song ends after four quarters.
Bytes switch_song() {
    Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo
                   0x00, 0x90, 60,   100,  0x00, 0x91, 64,
                   90,   0x60, 0x90, 62,   50, // a quarter later
                   0x83, 0x00, 0x80, 62,   0,  // three quarters later
                   0x00, 0xFF, 0x2F, 0x00};
    return join({header(1, 6, 96), chunk(track)});
}

// A song that leaves much behind when it is stopped: rhythm mode, a bend
// range of 12 and a bent note, a fast tempo, and a wait of 200,000 ticks,
// longer than the clock driver's countdown.
Bytes leftover_song() {
    Bytes track = join({{0x00},
                        tempo_event(100000),
                        {0x00},
                        sub_event(2, {1}),
                        {0x00},
                        sub_event(3, {12}),
                        {0x00, 0xE0, 0x00, 0x70, 0x00, 0x90, 60, 100},
                        quantity(200000),
                        {0x80, 60, 0, 0x00},
                        end_of_track});
    return join({header(1, 6, 96), chunk(track)});
}

class Playback : public PlayerTest {};

TEST_F(Playback, SongPlayedToItsEndWritesBothTexts) {
    play(switch_song());
    EXPECT_EQ(pc::console_output(), start_text + end_text);
    EXPECT_EQ(song_ended, 1);
    // The timer is given back at its standard period, the BIOS on its vector.
    EXPECT_EQ(pc::pit_period(), 65536u);
    EXPECT_EQ(clock_installed, 0);
}

TEST_F(Playback, SoundSwitchedOffAndOnRestoresTheLatestStoredVolumes) {
    // S at a quarter less a little: voice 0's note at 50 falls while the
    // sound is off. s (lower case) at two quarters switches it on again.
    play(switch_song(), {{quarter / 2, 'S'}, {2 * quarter, 's'}});
    EXPECT_EQ(pc::console_output(), start_text + end_text);
    auto while_off = writes_between(quarter / 2 - quarter / 8, 2 * quarter - quarter / 8);
    auto after_on = writes_between(2 * quarter - quarter / 8, 2 * quarter + quarter / 8);

    // Switching off: volume 0 and note off for every voice the mode has.
    auto off = writes_of([] {
        for (uint16_t v = 0; v <= 10; ++v) {
            fm_set_volume(v, 0);
            fm_note_off(v);
        }
    });
    // Switching on: the stored volumes, voice 0's from the silent note.
    auto on = writes_of([] {
        const uint16_t volumes[11] = {50, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (uint16_t v = 0; v <= 10; ++v)
            fm_set_volume(v, volumes[v]);
    });
    // Nothing else reaches the chip while the sound is off.
    EXPECT_EQ(while_off, off);
    EXPECT_EQ(after_on, on);
    EXPECT_EQ(stored_volume[0], 50);
    EXPECT_EQ(sound_enabled, 1);
}

TEST_F(Playback, EscapeSilencesEveryVoiceAndWritesNoEndText) {
    play(switch_song(), {{quarter / 2, 27}});
    EXPECT_EQ(pc::console_output(), start_text);
    EXPECT_EQ(song_ended, 0);
    EXPECT_EQ(playing, 0);
    auto written = writes_between(quarter / 4, 4 * quarter);
    // In melodic mode voices 9 and 10 are passed too and the driver ignores them.
    auto silence = writes_of([] {
        for (uint16_t v = 0; v <= 8; ++v) {
            fm_set_volume(v, 0);
            fm_note_off(v);
        }
    });
    EXPECT_EQ(written, silence);
    EXPECT_EQ(pc::pit_period(), 65536u);
}

TEST_F(Playback, EscapeWhileTheSoundIsOffSilencesAgain) {
    play(switch_song(), {{quarter / 2, 's'}, {3 * quarter / 2, 27}});
    EXPECT_EQ(pc::console_output(), start_text);
    auto written = writes_between(quarter, 4 * quarter);
    auto silence = writes_of([] {
        for (uint16_t v = 0; v <= 8; ++v) {
            fm_set_volume(v, 0);
            fm_note_off(v);
        }
    });
    EXPECT_EQ(written, silence);
}

TEST_F(Playback, OtherKeysChangeNothing) {
    std::vector<songtool::TimedKey> keys;
    for (uint8_t key : {'x', '1', ' ', '\r', '\0'})
        keys.push_back({quarter / 2, key});
    play(switch_song(), keys);
    EXPECT_TRUE(writes_between(quarter / 4, quarter - quarter / 8).empty());
    EXPECT_EQ(sound_enabled, 1);
}

// Tests, fuzzing and the song tools play song after song in one process:
// after the resets a song plays as on a machine just started, whatever the
// song before it left behind (here the sound switched off, and Escape in
// the middle of a long wait).
TEST_F(Playback, AfterTheResetsASongPlaysAsOnAFreshMachine) {
    play(switch_song());
    const std::vector<pc::RegisterWrite> fresh = pc::card_writes();
    const std::string fresh_output = pc::console_output();

    power_on();
    play(leftover_song(), {{quarter / 4, 'S'}, {quarter, 27}});
    ASSERT_EQ(sound_enabled, 0);
    power_on();
    play(switch_song());
    EXPECT_EQ(pc::card_writes(), fresh);
    EXPECT_EQ(pc::console_output(), fresh_output);
}

TEST_F(Playback, SoundSwitchPutsTheInterruptStateBack) {
    // The switch leaves the interrupt state as it found it.
    sequencer_install();
    interrupts_disable();
    set_sound_enabled(0);
    EXPECT_FALSE(pc::interrupt_flag());
    interrupts_enable();
    set_sound_enabled(1);
    EXPECT_TRUE(pc::interrupt_flag());
    sequencer_remove();
}

} // namespace
