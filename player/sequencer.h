// The sequencer: turns the tracks of the loaded song into calls of the FM
// driver at the right moments. It runs inside the timer interrupt; the
// clock driver calls sequencer_tick whenever its countdown runs out.
#pragma once

#include "platform/platform.h"

inline constexpr int voice_total = 11;  // voices 0 to 10 across both modes

extern int16_t sound_enabled;
extern int16_t stored_volume[voice_total];
extern uint8_t playing;
extern uint8_t song_ended;
extern int32_t last_event_time;
extern const uint16_t data_byte_count[7];

void sequencer_start();
void sequencer_stop();
// The timer interrupts until the next call, at least 1.
uint16_t sequencer_tick();

int32_t schedule_next();
void handle_channel_event(uint8_t status);
void handle_note_on(uint16_t voice, uint8_t key, uint8_t velocity);
void handle_meta_event();
void handle_sequencer_specific(uint16_t sub_type, uint16_t data);
void skip_sysex();
