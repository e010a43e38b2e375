// SPDX-License-Identifier: MIT
#include "fm_card.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "emulated_pc.h"
#include "machine.h"
#include "outputs.h"
#include "platform/features/song_search.h"
#include "platform/features/status_line.h"
#include "platform/host/host_signals.h"
#include "platform/host/program_folder.h"
#include "ym3812/timers.h"

namespace pc {

namespace {

struct Card {
    bool opened = false; // outputs chosen (at the first access)
    bool absent = false; // reads 0xFF everywhere, takes no writes
    bool closed = false;
    bool failed = false; // an output could not be written
    uint8_t index = 0;   // the register that a data write goes to
    uint8_t registers[256] = {};
    ym3812::Timers timers;
    std::vector<std::unique_ptr<CardOutput>> outputs;
    bool logging = false;
    std::vector<RegisterWrite> log;
};

Card card;

uint64_t current_sample() { return now() / clocks_per_chip_sample; }

void report_unusable(const std::string &why) {
    fprintf(stderr, "FM card: %s\n", output_advice(why).c_str());
}

// The song file that the player was given, when there is one: no output may
// replace it.
std::string song_being_played() {
    std::string name = first_program_argument();
    if (name.empty()) return {};
    std::string path = song_path(name);
    return access(path.c_str(), F_OK) == 0 ? path : std::string();
}

bool open_card(const char *output_list) {
    card.opened = true;
    OpenedOutputs opened = open_outputs(output_list, song_being_played());
    if (!opened.error.empty()) {
        report_unusable(opened.error);
        card.absent = true;
        return false;
    }
    card.outputs = std::move(opened.outputs);
    set_real_time(opened.real_time);
    return true;
}

void ensure_open() {
    if (card.opened) return;
    // The copy that walks the song for the status line plays it with no outputs.
    if (status_line_start_walk()) {
        open_card("none");
        return;
    }
    const char *output_list = getenv("TUNBOX_OUTPUT");
    if (!output_list) output_list = default_outputs;
    open_card(output_list);
}

// An output can no longer be written: it is said once, every output is
// dropped (no earlier file is replaced), and the program is asked to end as
// by the break.
void check_outputs() {
    for (auto &output : card.outputs) {
        std::string why = output->failure();
        if (why.empty()) continue;
        fprintf(stderr, "FM card: %s\n", why.c_str());
        card.failed = true;
        card.outputs.clear();
        signals_note_break();
        return;
    }
}

void register_written(uint8_t reg, uint8_t value) {
    uint64_t time = now();
    card.registers[reg] = value;
    if (reg >= 0x02 && reg <= 0x04) {
        ym3812::timers_advance_to(card.timers, current_sample());
        ym3812::timers_write(card.timers, reg, value);
    }
    if (card.logging) card.log.push_back({time, reg, value});
    for (auto &output : card.outputs)
        output->write(time, reg, value);
    check_outputs();
}

} // namespace

void card_write(uint16_t port, uint8_t value) {
    ensure_open();
    if (card.absent || card.closed) return;
    if (port == card_index_port) {
        card.index = value;
    } else {
        register_written(card.index, value);
    }
}

uint8_t card_read(uint16_t port) {
    ensure_open();
    if (card.absent || port != card_index_port) return 0xFF;
    ym3812::timers_advance_to(card.timers, current_sample());
    return ym3812::timers_status(card.timers);
}

bool card_close(bool keep) {
    if (card.closed) return !card.failed;
    card.closed = true;
    if (keep) {
        for (auto &output : card.outputs)
            output->finish(now());
        check_outputs();
        for (auto &output : card.outputs)
            if (!output->commit()) {
                fprintf(stderr, "FM card: %s\n", output->failure().c_str());
                card.failed = true;
            }
    }
    card.outputs.clear();
    return !card.failed;
}

void card_advance() {
    if (card.closed) return;
    for (auto &output : card.outputs)
        output->advance(now());
    check_outputs();
}

void card_reset() { card = Card{}; }

void card_log_writes(bool on) { card.logging = on; }
const std::vector<RegisterWrite> &card_writes() { return card.log; }
void card_clear_writes() { card.log.clear(); }
uint8_t card_register(uint8_t reg) { return card.registers[reg]; }

void card_set_absent(bool absent) {
    card.opened = true;
    card.absent = absent;
}

bool card_present() {
    ensure_open();
    return !card.absent;
}

bool card_use_outputs(const char *output_list) {
    card.outputs.clear();
    card.absent = false;
    return open_card(output_list);
}

} // namespace pc
