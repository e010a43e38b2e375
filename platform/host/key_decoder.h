// SPDX-License-Identifier: MIT
// Turns the bytes that a terminal sends for its keys into the PC's keys:
// ordinary characters as they are (Backspace as 08h), the escape sequences
// of cursor and function keys as a character 0 followed by the PC scan code,
// and Escape followed at once by a character (the terminal's Alt) as that key
// with Alt, again a character 0 and the scan code. A lone Escape is told from
// the start of a sequence by time: when nothing follows it within
// `escape_timeout_ms`, it is the Escape key.
#pragma once

#include <cstdint>
#include <deque>

namespace pc {

class KeyDecoder {
  public:
    // A terminal sends a sequence in one write, so its bytes come together:
    // a byte that has not come within two milliseconds of the Escape is not
    // coming. Escape stops a playing tune and is to be heard at once. (The
    // clock is read in whole milliseconds, so the wait is one to two.)
    static constexpr uint64_t escape_timeout_ms = 2;

    // A byte from the terminal, arrived at wall-clock time `now_ms`.
    void feed(uint8_t byte, uint64_t now_ms);
    // Whether a key byte is ready at `now_ms` (a pending lone Escape becomes
    // ready once its time is up).
    bool ready(uint64_t now_ms);
    // When a lone Escape received becomes ready as a key, if nothing follows
    // it before; UINT64_MAX when no Escape waits.
    uint64_t escape_due_ms() const;
    // Takes the next key byte; only after ready() said yes.
    uint8_t take();
    void clear();

  private:
    void decode_pending();
    void emit_scan(uint8_t scan);

    std::deque<uint8_t> keys_;
    uint8_t pending_[16] = {}; // an escape sequence being received
    int pending_length_ = 0;
    uint64_t escape_at_ms_ = 0;
};

} // namespace pc
