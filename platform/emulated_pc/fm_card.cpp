// SPDX-License-Identifier: MIT
#include "fm_card.h"

#include <cstdio>
#include <cstdlib>

#include "device_hooks.h"
#include "emulated_pc.h"
#include "machine.h"
#include "outputs.h"
#include "parts.h"
#include "platform/host/host_signals.h"
#include "ym3812/timers.h"

namespace pc {

namespace {

uint64_t current_sample() { return now() / clocks_per_chip_sample; }

void report_unusable(const std::string &why) {
    fprintf(stderr, "FM card: %s\n", output_advice(why).c_str());
}

bool open_card(const char *output_list) {
    parts.card.opened = true;
    OpenedOutputs opened = open_outputs(output_list, device_hooks.file_kept_from_outputs());
    if (!opened.error.empty()) {
        report_unusable(opened.error);
        parts.card.absent = true;
        return false;
    }
    parts.card.outputs = std::move(opened.outputs);
    set_real_time(opened.real_time);
    return true;
}

void ensure_open() {
    if (parts.card.opened) return;
    if (device_hooks.card_first_access()) {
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
    for (auto &output : parts.card.outputs) {
        std::string why = output->failure();
        if (why.empty()) continue;
        fprintf(stderr, "FM card: %s\n", why.c_str());
        parts.card.failed = true;
        parts.card.outputs.clear();
        signals_note_break();
        return;
    }
}

void register_written(uint8_t reg, uint8_t value) {
    uint64_t time = now();
    parts.card.registers[reg] = value;
    if (reg >= 0x02 && reg <= 0x04) {
        ym3812::timers_advance_to(parts.card.timers, current_sample());
        ym3812::timers_write(parts.card.timers, reg, value);
    }
    if (parts.card.logging) parts.card.log.push_back({time, reg, value});
    for (auto &output : parts.card.outputs)
        output->write(time, reg, value);
    check_outputs();
}

} // namespace

void card_write(uint16_t port, uint8_t value) {
    ensure_open();
    if (parts.card.absent || parts.card.closed) return;
    if (port == card_index_port) {
        parts.card.index = value;
    } else {
        register_written(parts.card.index, value);
    }
}

uint8_t card_read(uint16_t port) {
    ensure_open();
    if (parts.card.absent || port != card_index_port) return 0xFF;
    ym3812::timers_advance_to(parts.card.timers, current_sample());
    return ym3812::timers_status(parts.card.timers);
}

bool card_close(bool keep) {
    if (parts.card.closed) return !parts.card.failed;
    parts.card.closed = true;
    if (keep) {
        for (auto &output : parts.card.outputs)
            output->finish(now());
        check_outputs();
        for (auto &output : parts.card.outputs)
            if (!output->commit()) {
                fprintf(stderr, "FM card: %s\n", output->failure().c_str());
                parts.card.failed = true;
            }
    }
    parts.card.outputs.clear();
    return !parts.card.failed;
}

void card_advance() {
    if (parts.card.closed) return;
    for (auto &output : parts.card.outputs)
        output->advance(now());
    check_outputs();
}

void card_log_writes(bool on) { parts.card.logging = on; }
const std::vector<RegisterWrite> &card_writes() { return parts.card.log; }
void card_clear_writes() { parts.card.log.clear(); }
uint8_t card_register(uint8_t reg) { return parts.card.registers[reg]; }

void card_set_absent(bool absent) {
    parts.card.opened = true;
    parts.card.absent = absent;
}

bool card_present() {
    ensure_open();
    return !parts.card.absent;
}

bool card_use_outputs(const char *output_list) {
    parts.card.outputs.clear();
    parts.card.absent = false;
    return open_card(output_list);
}

} // namespace pc
