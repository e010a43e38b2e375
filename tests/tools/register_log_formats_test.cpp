// SPDX-License-Identifier: MIT
// The DOS capture formats (DBRAWOPL 0.1 and 2.0, IMF types 0 and 1) give
// the notes and lengths that their bytes say; a VGM file's GD3 tag is shown
// by info and kept in the WAV file's texts; other chips are named once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "register_log_fixtures.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/tmux_session.h"
#include "tools/song_files/song_file.h"

namespace {

struct Rendered {
    WavFile wav;
    ProgramResult result;
};

Rendered render(const std::vector<uint8_t> &bytes, const std::string &name,
                std::vector<std::string> options = {}) {
    const std::string log = scratch_path(name), out = scratch_path("out.wav");
    songtool::write_file(log, bytes);
    std::vector<std::string> args = {"render", log, out};
    args.insert(args.end(), options.begin(), options.end());
    Rendered r;
    r.result = run_program(SONGTOOL_PATH, args);
    r.wav = read_wav(out);
    return r;
}

// The chip's samples that `units` of a log's time make at `rate` a second.
size_t chip_samples(uint64_t units, uint64_t rate) { return units * 3579545 / (72 * rate); }

// A sine note heard from `on` to `off` seconds at the fixtures' pitch.
void expect_note(const std::vector<int16_t> &s, unsigned rate, double on, double off) {
    ASSERT_EQ(rate, 49716u);
    size_t first = 0;
    while (first < s.size() && std::abs(s[first]) < 300)
        ++first;
    EXPECT_NEAR(double(first) / rate, on, 0.002);
    size_t crossings = 0, from = size_t((on + 0.02) * rate), to = size_t((off - 0.02) * rate);
    size_t first_crossing = 0, last_crossing = 0;
    for (size_t i = from; i < to && i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings++ == 0) first_crossing = i;
            last_crossing = i;
        }
    ASSERT_GT(crossings, 2u);
    const double hz = double(crossings - 1) * rate / double(last_crossing - first_crossing);
    EXPECT_NEAR(hz, note_hz, note_hz * 0.005);
    // Released at `off`: silent a few milliseconds later.
    int loudest_after = 0;
    for (size_t i = size_t((off + 0.005) * rate); i < s.size(); ++i)
        loudest_after = std::max(loudest_after, std::abs(int(s[i])));
    EXPECT_LT(loudest_after, 300);
}

// The set-up, the key held for `hold` units of time, the release, and
// `rest` more; as (register, value, delay after) steps.
struct Step {
    uint8_t reg, value;
    uint32_t delay;
};
std::vector<Step> note_steps(uint32_t hold, uint32_t rest) {
    std::vector<Step> steps;
    for (const RegisterValue &w : sine_voice)
        steps.push_back({w.reg, w.value, 0});
    steps.push_back({0x01, 0x20, 0}); // wave select on, which DBRAWOPL 0.1 must escape
    steps.push_back({0xA0, note_a0, 0});
    steps.push_back({0xB0, note_on_b0, hold});
    steps.push_back({0xB0, note_off_b0, rest});
    return steps;
}

std::vector<uint8_t> dro_header(uint16_t first, uint16_t second) {
    std::vector<uint8_t> b = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L'};
    append_le(b, first, 2);
    append_le(b, second, 2);
    return b;
}

// Version 0.1: the hardware type as four bytes, or (early files) as one.
std::vector<uint8_t> dro_0_1(bool long_type) {
    std::vector<uint8_t> data;
    for (const Step &s : note_steps(500, 100)) {
        if (s.reg <= 0x04) data.push_back(0x04); // the escape
        data.insert(data.end(), {s.reg, s.value});
        if (s.delay > 256) {
            data.push_back(0x01);
            append_le(data, s.delay - 1, 2);
        } else if (s.delay > 0) {
            data.insert(data.end(), {0x00, static_cast<uint8_t>(s.delay - 1)});
        }
    }
    std::vector<uint8_t> b = dro_header(0, 1);
    append_le(b, 600, 4);
    append_le(b, static_cast<uint32_t>(data.size()), 4);
    append_le(b, 0, long_type ? 4 : 1); // OPL2
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Version 2.0: codes through the map, 0x70 and 0x71 the short and long
// delays; the note on the second chip when `dual`.
std::vector<uint8_t> dro_2_0(bool dual) {
    std::vector<uint8_t> map, pairs;
    auto code_of = [&](uint8_t reg) {
        for (size_t i = 0; i < map.size(); ++i)
            if (map[i] == reg) return static_cast<uint8_t>(i);
        map.push_back(reg);
        return static_cast<uint8_t>(map.size() - 1);
    };
    for (const Step &s : note_steps(500, 100)) {
        pairs.insert(pairs.end(),
                     {static_cast<uint8_t>(code_of(s.reg) | (dual ? 0x80 : 0)), s.value});
        uint32_t delay = s.delay;
        if (delay >= 256) {
            pairs.insert(pairs.end(), {0x71, static_cast<uint8_t>(delay / 256 - 1)});
            delay %= 256;
        }
        if (delay > 0) pairs.insert(pairs.end(), {0x70, static_cast<uint8_t>(delay - 1)});
    }
    std::vector<uint8_t> b = dro_header(2, 0);
    append_le(b, static_cast<uint32_t>(pairs.size() / 2), 4);
    append_le(b, 600, 4);
    b.insert(b.end(), {static_cast<uint8_t>(dual ? 1 : 0), 0, 0, 0x70, 0x71,
                       static_cast<uint8_t>(map.size())});
    b.insert(b.end(), map.begin(), map.end());
    b.insert(b.end(), pairs.begin(), pairs.end());
    return b;
}

TEST(RegisterLogFormats, DbrawoplCapturesPlayTheirNotes) {
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"v01.dro", dro_0_1(true)},
        {"v01-early.dro", dro_0_1(false)},
        {"v20.dro", dro_2_0(false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered r = render(c.bytes, c.name);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        ASSERT_EQ(r.wav.channels, 1u);
        EXPECT_EQ(r.wav.samples.size(), chip_samples(600, 1000));
        expect_note(r.wav.samples, r.wav.rate, 0, 0.5);
    }
    // Dual OPL2 in version 2.0: the second chip's note on the right.
    const Rendered dual = render(dro_2_0(true), "dual.dro");
    ASSERT_EQ(dual.wav.channels, 2u);
    expect_note(channel_of(dual.wav, 1), dual.wav.rate, 0, 0.5);
    for (int16_t sample : channel_of(dual.wav, 0))
        ASSERT_EQ(sample, channel_of(dual.wav, 0)[0]);
}

// Type 0: the units from the first byte (the first writes 0 to register
// 0); type 1: a length word, the units, then a tag that is not played.
std::vector<uint8_t> imf(int type, uint16_t hold, uint16_t rest) {
    std::vector<uint8_t> units = {0, 0, 0, 0};
    for (const Step &s : note_steps(hold, rest)) {
        units.insert(units.end(), {s.reg, s.value});
        append_le(units, s.delay, 2);
    }
    if (type == 0) return units;
    std::vector<uint8_t> b;
    append_le(b, static_cast<uint32_t>(units.size()), 2);
    b.insert(b.end(), units.begin(), units.end());
    b.insert(b.end(), {0x1A, 'T', 'i', 't', 'l', 'e', 0});
    return b;
}

TEST(RegisterLogFormats, ImfFilesPlayAtTheirGamesRate) {
    const struct {
        const char *name;
        int type;
        std::vector<std::string> options;
        uint32_t rate;
    } cases[] = {
        {"keen.imf", 0, {}, 560},
        {"KEEN.IMF", 1, {}, 560},
        {"duke.imf", 1, {"--imf-rate", "280"}, 280},
        {"wolf.wlf", 1, {}, 700},
        {"wolf.imf", 0, {"--imf-rate", "700"}, 700},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Held for 280 ticks, then 56 more: 0.5 s and 0.1 s at 560 Hz.
        const Rendered r = render(imf(c.type, 280, 56), c.name, c.options);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_EQ(r.wav.samples.size(), chip_samples(336, c.rate));
        expect_note(r.wav.samples, r.wav.rate, 0, 280.0 / c.rate);
    }
    const Rendered wrong = render(imf(0, 280, 56), "x.imf", {"--imf-rate", "600"});
    EXPECT_EQ(wrong.result.status, 2);
    EXPECT_NE(wrong.result.err.find("--imf-rate takes 560, 700 or 280"), std::string::npos);
}

TEST(RegisterLogFormats, DamagedCapturesAreRefused) {
    std::vector<uint8_t> bad_map = dro_2_0(false);
    bad_map[25] = 2; // a map of two registers, which the codes run past
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *reason;
    } cases[] = {
        {"short.dro",
         {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L', 2, 0, 0, 0, 1},
         "is a DBRAWOPL capture cut short in its header"},
        {"v3.dro", dro_header(3, 0), "is a DBRAWOPL capture of version 3.0, which is not known"},
        {"map.dro", bad_map, "past the end of its code map"},
        {"empty.imf", {0, 0}, "is an IMF file without a register write"},
        {"text.vgz", {'n', 'o'}, "is not a VGM file"},
    };
    for (const auto &c : cases) {
        const Rendered r = render(c.bytes, c.name);
        EXPECT_EQ(r.result.status, 1) << c.name;
        EXPECT_NE(r.result.err.find(c.reason), std::string::npos) << c.name << ": " << r.result.err;
        EXPECT_FALSE(r.wav.valid) << c.name;
    }
}

TEST(RegisterLogFormats, CommandsThatNeedASongRefuseALog) {
    const std::string log = scratch_path("capture.dro");
    songtool::write_file(log, dro_2_0(false));
    for (const char *command : {"import", "notes", "vgm"}) {
        std::vector<std::string> args = {command, log};
        if (std::string(command) != "notes") args.push_back(scratch_path("out.vgm"));
        const ProgramResult result = run_program(SONGTOOL_PATH, args);
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_EQ(result.err, "songtool: " + log + ": is a DBRAWOPL capture, which " + command +
                                  " does not take; songtool render plays it\n");
    }
}

std::vector<uint8_t> tagged_vgm() {
    VgmBuilder vgm;
    for (const RegisterValue &w : sine_voice)
        vgm.w(w.reg, w.value);
    vgm.data.insert(vgm.data.end(), {0x50, 0x9F, 0x52, 0x28, 0x00, 0x50, 0x9F}); // other chips
    vgm.w(0xA0, note_a0);
    vgm.w(0xB0, note_on_b0);
    vgm.wait(44100);
    vgm.gd3 = gd3_of({"Theme", "", "The Game", "", "IBM PC", "", "A. Composer", "", "1991",
                      "converter", "notes"});
    return vgm.bytes();
}

TEST(RegisterLogFormats, TheGd3TagIsShownAndKept) {
    const std::string vgm = scratch_path("tagged.vgm");
    songtool::write_file(vgm, tagged_vgm());
    ProgramResult info = run_program(SONGTOOL_PATH, {"info", vgm});
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char *line :
         {"  title: Theme\n", "  game: The Game\n", "  system: IBM PC\n", "  author: A. Composer\n",
          "  date: 1991\n", "  not played: SN76489\n", "  not played: YM2612\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;
    EXPECT_EQ(info.out.find(vgm + ": VGM 1.71, a YM3812 at 3579545 Hz\n"), 0u) << info.out;

    const Rendered r = render(tagged_vgm(), "tagged.vgm");
    ASSERT_EQ(r.result.status, 0);
    // Other chips are named once, in one line.
    EXPECT_EQ(r.result.err, "songtool: " + scratch_path("tagged.vgm") +
                                ": not played (the chip model is a YM3812): SN76489, YM2612\n");
    EXPECT_EQ(r.wav.info.at("INAM"), "Theme");
    EXPECT_EQ(r.wav.info.at("IPRD"), "The Game");
    EXPECT_EQ(r.wav.info.at("IART"), "A. Composer");
    EXPECT_EQ(r.wav.info.at("ICRD"), "1991");
    EXPECT_EQ(r.wav.info.at("ICMT"), "IBM PC");
}

// The player plays a MIDI file without FM instruments as any song, and
// refuses a register log as no song; for both it says once, on a terminal,
// what songtool does with them. To a pipe it says only its own texts.
TEST(RegisterLogFormats, ThePlayerPointsToSongtoolOnATerminal) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    songtool::write_file(scratch_path("t"),
                         {'M', 'T', 'h', 'd',  0,   0,   0, 6,    0,    0,  0, 1,
                          0,   96,  'M', 'T',  'r', 'k', 0, 0,    0,    12, 0, 0x90,
                          60,  100, 96,  0x80, 60,  0,   0, 0xFF, 0x2F, 0});
    songtool::write_file(scratch_path("log.bin"), tagged_vgm());
    const ProgramResult piped =
        run_program(TUNBOX_PATH, {scratch_path("t")}, {{"TUNBOX_OUTPUT", "none"}});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");

    TmuxSession session;
    session.start(scratch_path(""), "export TUNBOX_OUTPUT=none; '" TUNBOX_PATH "' t; '" TUNBOX_PATH
                                    "' log.bin; '" TUNBOX_PATH "' log.bin; exec sleep 60");
    // Each run says it once: the log's hint twice in all, the MIDI file's once.
    auto count = [&](const std::string &line) {
        const std::string text = session.screen();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    const std::string log_hint = "tunbox: log.bin is a VGM file; songtool play log.bin plays it\n";
    ASSERT_TRUE(eventually([&] { return count(log_hint) == 2; })) << session.screen();
    EXPECT_EQ(
        count("tunbox: t is a MIDI file without FM instruments; songtool play t imports it\n"), 1u)
        << session.screen();
}

} // namespace
