// SPDX-License-Identifier: MIT
// Playback control: the playback phase of the player, its keyboard loop and
// the sound switch, and attaching the sequencer to the clock driver.
#include "player/playback.h"

#include "clock/clock.h"
#include "fm/fm.h"
#include "platform/player_keys.h"
#include "player/player_state.h"
#include "player/player_texts.h"
#include "player/sequencer.h"

namespace {

// Silences every voice: volume 0 and note off, voices 0 to 10 (the driver
// ignores those that the current mode does not have).
void silence_all_voices() {
    for (uint16_t voice = 0; voice < voice_total; ++voice) {
        fm_set_volume(voice, 0);
        fm_note_off(voice);
    }
}

} // namespace

void set_sound_enabled(int16_t new_state) {
    // The whole switch runs with the timer interrupt held off, so that no
    // sequencer call splits a register write or sees half the volumes.
    InterruptState saved = interrupts_save();
    interrupts_disable();
    if (new_state != sound_enabled) {
        if (new_state == 0) {
            silence_all_voices();
        } else {
            for (uint16_t voice = 0; voice < voice_total; ++voice)
                fm_set_volume(voice, static_cast<uint16_t>(stored_volume[voice]));
        }
    }
    sound_enabled = new_state;
    interrupts_restore(saved);
}

void control_loop() {
    write_stdout(playing_text);
    while (playing) {
        if (!console_key_waiting()) continue;
        uint8_t key = console_read_char();
        if (key == player_stop_key) {
            InterruptState saved = interrupts_save();
            interrupts_disable();
            silence_all_voices();
            sequencer_stop();
            interrupts_restore(saved);
            return;
        }
        if (player_switches_sound(key)) set_sound_enabled(sound_enabled ? 0 : 1);
    }
    write_stdout(played_to_end_text);
}

void sequencer_install() {
    if (clock_installed) return;
    clock_install();
    clock_installed = 1;
}

uint8_t sequencer_play(SongImage image) {
    if (!clock_installed) return 0;
    parse_song(image);
    sequencer_start();
    return 1;
}

void sequencer_remove() {
    if (clock_installed) clock_remove();
    clock_installed = 0;
}

void playback_phase(SongImage image) {
    sequencer_install();
    for (uint16_t voice = 0; voice < voice_total; ++voice)
        stored_volume[voice] = 0;
    sequencer_play(image);
    control_loop();
    sequencer_remove();
    dos_exit(0);
}
