// SPDX-License-Identifier: MIT
// A test on a freshly powered-on emulated PC with the card's write log on.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/emulated_pc/emulated_pc.h"

class EmulatedPcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::machine_reset();
        pc::card_log_writes(true);
    }
};

using RegisterPair = std::pair<int, int>; // register, value

// The card's write log as (register, value) pairs, from entry `from` on.
inline std::vector<RegisterPair> logged_pairs(size_t from = 0) {
    std::vector<RegisterPair> pairs;
    const auto &log = pc::card_writes();
    for (size_t i = from; i < log.size(); ++i)
        pairs.emplace_back(log[i].reg, log[i].value);
    return pairs;
}

// Runs `action` and returns the register writes it made.
template <typename Action> std::vector<RegisterPair> writes_of(Action action) {
    size_t from = pc::card_writes().size();
    action();
    return logged_pairs(from);
}
