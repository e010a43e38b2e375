// SPDX-License-Identifier: MIT
// A chip model behind plain functions, so that one benchmark can run two
// builds of the model side by side: ours, and an older one compiled from
// another checkout under a namespace of its own (chip_model.cpp, built once
// for each).
#pragma once

#include <cstddef>
#include <cstdint>

struct ChipModel {
    void *(*create)(); // a reset chip
    void *(*copy)(const void *chip);
    void (*destroy)(void *chip);
    void (*write)(void *chip, uint8_t reg, uint8_t value);
    void (*render)(void *chip, int16_t *out, size_t count);
    void (*render_by_slot)(void *chip, int16_t *out, size_t count); // the mix, slot by slot
};

extern const ChipModel current_chip_model;
extern const ChipModel baseline_chip_model; // only where a baseline is built
