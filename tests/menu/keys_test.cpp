// SPDX-License-Identifier: MIT
// The terminal's key sequences as PC keys, the keyboard poll's two-character
// keys, and the characters of code page 437 on the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"
#include "platform/emulated_pc/cp437.h"
#include "platform/host/key_decoder.h"

namespace {

std::vector<int> decode(pc::KeyDecoder &decoder, const std::string &bytes, uint64_t at_ms) {
    for (char c : bytes)
        decoder.feed(static_cast<uint8_t>(c), at_ms);
    std::vector<int> keys;
    while (decoder.ready(at_ms))
        keys.push_back(decoder.take());
    return keys;
}

struct Sequence {
    const char *bytes;
    std::vector<int> keys;
};

TEST(MenuKeySequences, BecomeThePcsKeys) {
    const Sequence sequences[] = {
        // Cursor keys in normal and application mode, with a modifier.
        Sequence{"\x1b[A", {0, 0x48}},
        Sequence{"\x1b[B", {0, 0x50}},
        Sequence{"\x1b[C", {0, 0x4D}},
        Sequence{"\x1b[D", {0, 0x4B}},
        Sequence{"\x1bOA", {0, 0x48}},
        Sequence{"\x1bOD", {0, 0x4B}},
        Sequence{"\x1b[1;5C", {0, 0x4D}},
        // Home and End in their many forms.
        Sequence{"\x1b[H", {0, 0x47}},
        Sequence{"\x1b[F", {0, 0x4F}},
        Sequence{"\x1bOH", {0, 0x47}},
        Sequence{"\x1bOF", {0, 0x4F}},
        Sequence{"\x1b[1~", {0, 0x47}},
        Sequence{"\x1b[4~", {0, 0x4F}},
        Sequence{"\x1b[7~", {0, 0x47}},
        Sequence{"\x1b[8~", {0, 0x4F}},
        // Insert, Delete, Page Up, Page Down.
        Sequence{"\x1b[2~", {0, 0x52}},
        Sequence{"\x1b[3~", {0, 0x53}},
        Sequence{"\x1b[3;2~", {0, 0x53}},
        Sequence{"\x1b[5~", {0, 0x49}},
        Sequence{"\x1b[6~", {0, 0x51}},
        // F1 to F12: keypad style, VT style, the Linux console's.
        Sequence{"\x1bOP", {0, 0x3B}},
        Sequence{"\x1bOS", {0, 0x3E}},
        Sequence{"\x1b[1;2P", {0, 0x3B}},
        Sequence{"\x1b[11~", {0, 0x3B}},
        Sequence{"\x1b[14~", {0, 0x3E}},
        Sequence{"\x1b[15~", {0, 0x3F}},
        Sequence{"\x1b[17~", {0, 0x40}},
        Sequence{"\x1b[21~", {0, 0x44}},
        Sequence{"\x1b[23~", {0, 0x85}},
        Sequence{"\x1b[24~", {0, 0x86}},
        Sequence{"\x1b[[A", {0, 0x3B}},
        Sequence{"\x1b[[E", {0, 0x3F}},
        Sequence{"\x1b[Z", {0, 0x0F}},
        // Ordinary keys; Backspace as the PC gives it.
        Sequence{"aS\r", {'a', 'S', '\r'}},
        Sequence{"\x7f", {0x08}},
        Sequence{"\xe9", {0xE9}},
        // Sequences of no key give nothing; what follows them still counts.
        Sequence{"\x1b[99~x", {'x'}},
        Sequence{"\x1b[200~", {}},
        // Several keys in one read.
        Sequence{"\x1b[Aq\x1b[3~", {0, 0x48, 'q', 0, 0x53}},
        // Escape with a character is the key with Alt, as the PC's scan code;
        // Alt with a character the PC has no Alt key for gives nothing.
        Sequence{"\x1bx", {0, 0x2D}},
        Sequence{"\x1b"
                 "C",
                 {0, 0x2E}},
        Sequence{"\x1bs", {0, 0x1F}},
        Sequence{"\x1b"
                 "1",
                 {0, 0x78}},
        Sequence{"\x1b"
                 "0",
                 {0, 0x81}},
        Sequence{"\x1b=", {0, 0x83}},
        Sequence{"\x1b,q", {'q'}},
        Sequence{"\x1b\x1b[B", {0x1B, 0, 0x50}},
        // A control character breaks a sequence off and is a key itself.
        Sequence{"\x1b[1\r", {'\r'}},
    };
    for (const Sequence &sequence : sequences) {
        pc::KeyDecoder decoder;
        std::string shown;
        for (const char *at = sequence.bytes; *at; ++at)
            shown += *at == 0x1B ? std::string("ESC") : std::string(1, *at);
        EXPECT_EQ(decode(decoder, sequence.bytes, 0), sequence.keys) << shown;
    }
}

TEST(MenuKeyTiming, ALoneEscapeIsAKeyOnceNothingFollowsInTime) {
    pc::KeyDecoder decoder;
    EXPECT_EQ(decode(decoder, "\x1b", 100), std::vector<int>{});
    EXPECT_EQ(decode(decoder, "", 100 + pc::KeyDecoder::escape_timeout_ms - 1), std::vector<int>{});
    EXPECT_EQ(decode(decoder, "", 100 + pc::KeyDecoder::escape_timeout_ms), std::vector<int>{0x1B});

    // A sequence that arrives in pieces within the time is one key.
    const uint64_t last_in_time = 200 + pc::KeyDecoder::escape_timeout_ms - 1;
    EXPECT_EQ(decode(decoder, "\x1b[", 200), std::vector<int>{});
    EXPECT_EQ(decode(decoder, "1", last_in_time), std::vector<int>{});
    EXPECT_EQ(decode(decoder, "8~", last_in_time), (std::vector<int>{0, 0x41}));

    // Escape and 'O' that nothing completes is Alt-O; a longer beginning is
    // the keys that came.
    EXPECT_EQ(decode(decoder, "\x1bO", 300), std::vector<int>{});
    EXPECT_EQ(decode(decoder, "", 300 + pc::KeyDecoder::escape_timeout_ms),
              (std::vector<int>{0, 0x18}));
    EXPECT_EQ(decode(decoder, "\x1b[1", 400), std::vector<int>{});
    EXPECT_EQ(decode(decoder, "", 400 + pc::KeyDecoder::escape_timeout_ms),
              (std::vector<int>{0x1B, '[', '1'}));
}

class MenuKeyboardPoll : public MenuTest {};

TEST_F(MenuKeyboardPoll, ReturnsAtOnceWithNoKeyOneCharacterOrZeroAndAScanCode) {
    KeyText none = poll_key();
    EXPECT_EQ(none.length, 0);
    press({"q", scan_key(0x3B), "\x1b"});
    std::vector<std::string> keys;
    for (int polls = 0; polls < 100 && keys.size() < 3; ++polls) {
        KeyText key = poll_key();
        if (key.length) keys.emplace_back(key.chars, key.length);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"q", scan_key(0x3B), "\x1b"}));
}

struct Glyph {
    uint8_t character;
    const char *utf8;
};

TEST(MenuScreenCharacters, ShowAsTheirUnicodeCharactersOfCodePage437) {
    const Glyph glyphs[] = {Glyph{0x00, " "},      Glyph{0x01, "\u263A"}, Glyph{0x1F, "\u25BC"},
                            Glyph{'A', "A"},       Glyph{'~', "~"},       Glyph{0x7F, "\u2302"},
                            Glyph{0x80, "\u00C7"}, Glyph{0x9E, "\u20A7"}, Glyph{0xB0, "\u2591"},
                            Glyph{0xC9, "\u2554"}, Glyph{0xDB, "\u2588"}, Glyph{0xE1, "\u00DF"},
                            Glyph{0xEA, "\u03A9"}, Glyph{0xFE, "\u25A0"}, Glyph{0xFF, "\u00A0"}};
    for (const Glyph &glyph : glyphs) {
        char bytes[4];
        int length = pc::cp437_to_utf8(glyph.character, bytes);
        EXPECT_EQ(std::string(bytes, length), glyph.utf8) << int(glyph.character);
        EXPECT_EQ(bytes[length], 0);
    }
}

} // namespace
