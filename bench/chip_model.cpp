// SPDX-License-Identifier: MIT
// The chip model that this file is built with, as a ChipModel named
// CHIP_MODEL_NAME.
#include "chip_model.h"

#include "ym3812/chip.h"
#include "ym3812/slot_pipeline.h"

namespace {

ym3812::Chip &chip_of(void *chip) { return *static_cast<ym3812::Chip *>(chip); }

void *create() {
    auto *chip = new ym3812::Chip;
    ym3812::chip_reset(*chip);
    return chip;
}

void *copy(const void *chip) { return new ym3812::Chip(*static_cast<const ym3812::Chip *>(chip)); }

void destroy(void *chip) { delete static_cast<ym3812::Chip *>(chip); }

void write(void *chip, uint8_t reg, uint8_t value) {
    ym3812::chip_write(chip_of(chip), reg, value);
}

void render(void *chip, int16_t *out, size_t count) {
    ym3812::chip_render(chip_of(chip), out, count);
}

void render_by_slot(void *chip, int16_t *out, size_t count) {
    ym3812::chip_render_mix_by_slot(chip_of(chip), out, count);
}

} // namespace

extern const ChipModel CHIP_MODEL_NAME = {create, copy, destroy, write, render, render_by_slot};
