// SPDX-License-Identifier: MIT
#include "key_decoder.h"

namespace pc {

namespace {

constexpr uint8_t escape = 0x1B;

// PC scan codes of the keys without a character.
constexpr uint8_t scan_f1 = 0x3B; // F1 to F10 follow on: 0x3B to 0x44
constexpr uint8_t scan_f11 = 0x85, scan_f12 = 0x86;
constexpr uint8_t scan_home = 0x47, scan_up = 0x48, scan_page_up = 0x49, scan_left = 0x4B,
                  scan_right = 0x4D, scan_end = 0x4F, scan_down = 0x50, scan_page_down = 0x51,
                  scan_insert = 0x52, scan_delete = 0x53, scan_back_tab = 0x0F;

// The key of a sequence's final byte (cursor keys, and F1 to F4 as the
// terminal's keypad sends them); 0 when it is none of them.
uint8_t scan_of_final(uint8_t final_byte) {
    switch (final_byte) {
    case 'A':
        return scan_up;
    case 'B':
        return scan_down;
    case 'C':
        return scan_right;
    case 'D':
        return scan_left;
    case 'H':
        return scan_home;
    case 'F':
        return scan_end;
    case 'P':
        return scan_f1;
    case 'Q':
        return scan_f1 + 1;
    case 'R':
        return scan_f1 + 2;
    case 'S':
        return scan_f1 + 3;
    case 'Z':
        return scan_back_tab;
    default:
        return 0;
    }
}

// The key of "ESC [ number ~".
uint8_t scan_of_number(int number) {
    switch (number) {
    case 1:
    case 7:
        return scan_home;
    case 2:
        return scan_insert;
    case 3:
        return scan_delete;
    case 4:
    case 8:
        return scan_end;
    case 5:
        return scan_page_up;
    case 6:
        return scan_page_down;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return static_cast<uint8_t>(scan_f1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return static_cast<uint8_t>(scan_f1 + 5 + number - 17);
    case 23:
        return scan_f11;
    case 24:
        return scan_f12;
    default:
        return 0;
    }
}

// The PC's key with Alt held for a character: the scan code of its key
// (letters in either case, the digits, '-' and '='); 0 for the others.
uint8_t scan_with_alt(uint8_t character) {
    static constexpr uint8_t letter_scans[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, // A to M
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, // N to Z
    };
    if (character >= 'a' && character <= 'z') return letter_scans[character - 'a'];
    if (character >= 'A' && character <= 'Z') return letter_scans[character - 'A'];
    // Alt with 1 to 9 gives 78h to 80h, with 0 81h, then '-' and '='.
    if (character >= '1' && character <= '9') return static_cast<uint8_t>(0x78 + character - '1');
    if (character == '0') return 0x81;
    if (character == '-') return 0x82;
    if (character == '=') return 0x83;
    return 0;
}

bool is_parameter(uint8_t byte) { return (byte >= 0x20 && byte <= 0x3F); }
bool is_final(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

} // namespace

void KeyDecoder::emit_scan(uint8_t scan) {
    // An unknown sequence gives no key at all rather than stray characters.
    if (scan == 0) return;
    keys_.push_back(0);
    keys_.push_back(scan);
}

void KeyDecoder::feed(uint8_t byte, uint64_t now_ms) {
    if (pending_length_ == 0) {
        if (byte == escape) {
            pending_[pending_length_++] = byte;
            escape_at_ms_ = now_ms;
            return;
        }
        // The terminal's Backspace sends DEL; the PC's gives 08h.
        keys_.push_back(byte == 0x7F ? 0x08 : byte);
        return;
    }
    if (pending_length_ == static_cast<int>(sizeof pending_)) {
        // Longer than any key's sequence: not a key.
        pending_length_ = 0;
        feed(byte, now_ms);
        return;
    }
    pending_[pending_length_++] = byte;
    decode_pending();
}

void KeyDecoder::decode_pending() {
    uint8_t kind = pending_[1];
    uint8_t last = pending_[pending_length_ - 1];
    if (pending_length_ == 2) {
        if (kind == '[' || kind == 'O') return; // a sequence has begun
        pending_length_ = 0;
        if (kind == escape) {
            // The first Escape stood alone; the second may begin a sequence.
            keys_.push_back(escape);
            feed(escape, escape_at_ms_);
            return;
        }
        // Escape followed at once by a character is that key with Alt,
        // as the PC gives it: a character 0 and the key's scan code. It is
        // neither Escape nor the character.
        emit_scan(scan_with_alt(kind));
        return;
    }
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (kind == '[' && pending_[2] == '[') {
        if (pending_length_ == 3) return;
        pending_length_ = 0;
        if (last >= 'A' && last <= 'E') emit_scan(static_cast<uint8_t>(scan_f1 + last - 'A'));
        return;
    }
    if (is_parameter(last)) return;
    int length = pending_length_;
    pending_length_ = 0;
    if (!is_final(last)) {
        // A control character broke the sequence off: the sequence is
        // dropped, the character is a key of its own.
        feed(last, escape_at_ms_);
        return;
    }
    if (kind == '[' && last == '~') {
        // The first parameter names the key; a modifier may follow it.
        int number = 0;
        for (int at = 2; at < length - 1 && pending_[at] >= '0' && pending_[at] <= '9'; ++at)
            number = number * 10 + (pending_[at] - '0');
        emit_scan(scan_of_number(number));
        return;
    }
    emit_scan(scan_of_final(last));
}

bool KeyDecoder::ready(uint64_t now_ms) {
    if (pending_length_ > 0 && now_ms - escape_at_ms_ >= escape_timeout_ms) {
        // Nothing completed the sequence in time: a lone Escape is the
        // Escape key, Escape and '[' or 'O' that key with Alt, and a longer
        // beginning the keys that came.
        int length = pending_length_;
        pending_length_ = 0;
        if (length == 2) {
            emit_scan(scan_with_alt(pending_[1]));
        } else {
            for (int at = 0; at < length; ++at)
                keys_.push_back(pending_[at]);
        }
    }
    return !keys_.empty();
}

uint64_t KeyDecoder::escape_due_ms() const {
    return pending_length_ > 0 ? escape_at_ms_ + escape_timeout_ms : UINT64_MAX;
}

uint8_t KeyDecoder::take() {
    if (keys_.empty()) return 0;
    uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::clear() {
    keys_.clear();
    pending_length_ = 0;
}

} // namespace pc
