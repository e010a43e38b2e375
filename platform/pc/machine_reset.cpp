// Power-on for tests: every part of the emulated PC back to its start state.
#include "bios.h"
#include "console.h"
#include "emulated_pc.h"
#include "fm_card.h"
#include "machine.h"
#include "pic.h"
#include "pit.h"

namespace pc {

void machine_reset_core();
void bus_reset();
void dos_reset();
void screen_reset();
void keyboard_reset();
void command_reset();

void machine_reset() {
    machine_reset_core();
    pit_reset();
    pic_reset();
    bios_reset();
    bus_reset();
    console_reset();
    dos_reset();
    screen_reset();
    keyboard_reset();
    command_reset();
    card_reset();
    card_use_outputs("none");
}

} // namespace pc
