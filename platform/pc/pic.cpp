#include "pic.h"

namespace pc {

namespace {

constexpr uint8_t end_of_interrupt = 0x20;

struct Controller {
    bool request = false;
    bool in_service = false;
    uint64_t lost_edges = 0;
};

Controller controller;

} // namespace

void pic_write(uint16_t port, uint8_t value) {
    if (port == 0x20 && value == end_of_interrupt) controller.in_service = false;
}

uint8_t pic_read(uint16_t) { return 0x00; }

bool pic_raise_irq0() {
    if (controller.request) {
        ++controller.lost_edges;
        return false;
    }
    controller.request = true;
    return true;
}

bool pic_irq0_deliverable() { return controller.request && !controller.in_service; }

void pic_acknowledge_irq0() {
    controller.request = false;
    controller.in_service = true;
}

bool pic_irq0_in_service() { return controller.in_service; }
uint64_t pic_lost_edges() { return controller.lost_edges; }
void pic_reset() { controller = Controller{}; }

} // namespace pc
