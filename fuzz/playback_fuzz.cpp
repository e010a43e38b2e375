// SPDX-License-Identifier: MIT
// The whole player on the emulated PC in fast mode: a fuzzed song played
// through the playback path of the program (sequencer_install,
// sequencer_play, control_loop, sequencer_remove) while fuzzed keys come on
// virtual time.
//
// Input: the song file's bytes, then up to seven keys of three bytes each
// (the key's time in milliseconds from the start, 16 bits big-endian, and a
// byte choosing the key: S, s, Escape or the byte itself), then one byte
// whose low three bits are the number of keys. A song file with a 0 byte
// after it is an input without keys.
//
// Every run is bounded: an Escape always comes at 20 s of virtual time, so
// the control loop cannot wait longer than that, whatever the song's waits.
// What must hold, whatever the song:
//   - the first Escape is answered at once: the control loop returns within
//     two milliseconds of virtual time after it (and one more for each key
//     that waits before it, as the loop takes a key at each idle point of a
//     millisecond), beyond the time that the
//     chip writes of the ticks then due take (43 port accesses, 43 timer
//     clocks, each); a song whose events crowd one moment delays it by no
//     more than those writes;
//   - once stopped and removed, the timer is back at its standard period,
//     the BIOS handler is on vector 08h, interrupts are enabled, and no
//     further register write reaches the card.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "clock/clock_state.h"
#include "fm/fm_state.h"
#include "platform/emulated_pc/emulated_pc.h"
#include "player/player_state.h"
#include "player/song_image.h"
#include "tools/analysis/player_run.h"

namespace {

constexpr uint64_t millisecond = 1193182 / 1000;
constexpr uint64_t play_limit = 20000 * millisecond;
// The foreground sees a key at its next idle point, one millisecond on, and
// takes one key at each.
constexpr uint64_t escape_answer_time = 2 * millisecond;
constexpr uint64_t time_per_waiting_key = millisecond;
// One register write through the FM driver: the index, 6 status reads, the
// data and 35 status reads, each a port access of one timer clock.
constexpr uint64_t clocks_per_register_write = 43;
constexpr uint8_t escape_key = 27;
constexpr size_t key_size = 3;

void require(bool holds, const char *what) {
    if (holds) return;
    fprintf(stderr, "playback_fuzz: %s\n", what);
    abort();
}

uint8_t key_chosen_by(uint8_t selector) {
    switch (selector & 3) {
    case 0:
        return 'S';
    case 1:
        return 's';
    case 2:
        return escape_key;
    default:
        return selector;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return -1;
    size_t key_count = data[size - 1] & 7;
    if (size < 1 + key_count * key_size) return -1;
    size_t song_size = size - 1 - key_count * key_size;
    if (song_size > 0xFFFF) return -1;
    const uint8_t *keys = data + song_size;

    // The keys come from the input alone; the player's texts are kept.
    songtool::power_on();
    require(fm_detect_and_init(0x388) != 0, "the card answers");

    // The loader's block: exactly the file's size.
    auto *block = static_cast<uint8_t *>(malloc(song_size ? song_size : 1));
    if (song_size) memcpy(block, data, song_size);
    SongImage image = {block, static_cast<uint16_t>(song_size)};
    if (!song_layout_fits(image)) {
        // The loader refuses it: the program never plays it.
        free(block);
        return 0;
    }

    InterruptHandler bios_handler = dos_get_vector(0x08);
    pc::card_log_writes(true);
    std::vector<songtool::TimedKey> typed;
    uint64_t first_escape = play_limit;
    for (size_t i = 0; i < key_count; ++i) {
        const uint8_t *key = keys + i * key_size;
        uint64_t after = (static_cast<uint64_t>(key[0]) << 8 | key[1]) * millisecond;
        uint8_t character = key_chosen_by(key[2]);
        typed.push_back({after, character});
        if (character == escape_key && after < first_escape) first_escape = after;
    }
    typed.push_back({play_limit, escape_key});

    songtool::PlaybackTimes times = songtool::play_song(image, typed);
    require(playing == 0, "the control loop returns only once the song has stopped");
    if (!song_ended) {
        uint64_t escape_time = times.start + first_escape;
        require(times.returned >= escape_time, "the song stops only at an Escape or its end");
        uint64_t busy = 0;
        for (const pc::RegisterWrite &write : pc::card_writes())
            if (write.time >= escape_time) busy += clocks_per_register_write;
        // The timer interrupts on the way cost a few clocks each, under 1 %.
        uint64_t delay = times.returned - escape_time;
        uint64_t allowed = escape_answer_time + key_count * time_per_waiting_key + busy;
        require(delay - delay / 100 <= allowed, "an Escape is answered at once");
    }

    require(clock_installed == 0, "the clock is removed");
    require(pc::pit_period() == 65536, "the timer is back at its standard period");
    require(dos_get_vector(0x08) == bios_handler, "the BIOS handler is back on vector 08h");
    require(pc::interrupt_flag(), "interrupts are enabled after the song");
    size_t writes = pc::card_writes().size();
    pc::run_until(pc::now() + 100 * millisecond);
    require(pc::card_writes().size() == writes,
            "nothing reaches the card once the song has stopped");

    free(block);
    return 0;
}
