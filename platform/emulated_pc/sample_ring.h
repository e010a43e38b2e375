// SPDX-License-Identifier: MIT
// A ring of bytes between two threads: one puts, the other takes, neither
// waits for the other. The sound device's callback takes from it on the
// sound library's thread what the machine has put on its own.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pc {

template <size_t capacity> class SampleRing {
    static_assert((capacity & (capacity - 1)) == 0, "a power of two");

  public:
    // Bytes waiting to be taken: for the putting thread at most this many
    // (the other may take meanwhile), for the taking thread at least.
    size_t filled() const {
        return put_count_.load(std::memory_order_acquire) -
               taken_count_.load(std::memory_order_acquire);
    }

    // Puts as many of `count` bytes as there is room for; returns how many.
    size_t put(const uint8_t *bytes, size_t count) {
        size_t put = put_count_.load(std::memory_order_relaxed);
        size_t room = capacity - (put - taken_count_.load(std::memory_order_acquire));
        count = std::min(count, room);
        size_t at = put % capacity, first = std::min(count, capacity - at);
        memcpy(bytes_ + at, bytes, first);
        memcpy(bytes_, bytes + first, count - first);
        put_count_.store(put + count, std::memory_order_release);
        return count;
    }

    // Takes up to `count` bytes; returns how many.
    size_t take(uint8_t *bytes, size_t count) {
        size_t taken = taken_count_.load(std::memory_order_relaxed);
        count = std::min(count, put_count_.load(std::memory_order_acquire) - taken);
        size_t at = taken % capacity, first = std::min(count, capacity - at);
        memcpy(bytes, bytes_ + at, first);
        memcpy(bytes + first, bytes_, count - first);
        taken_count_.store(taken + count, std::memory_order_release);
        return count;
    }

  private:
    uint8_t bytes_[capacity] = {};
    // Counts of all bytes put and taken; they only grow (wrapping alike).
    std::atomic<size_t> put_count_{0};
    std::atomic<size_t> taken_count_{0};
};

} // namespace pc
