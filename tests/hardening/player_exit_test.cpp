// SPDX-License-Identifier: MIT
// Every way out of tunbox once it plays: the real program in a terminal
// (tmux), paced in real time by the sound output (SDL's disk driver, which
// plays at the device's speed without a device), with a VGM capture beside
// it. Escape (after a burst of a thousand keys too, within 100 ms), the
// song's end, Ctrl-C, SIGTERM and SIGHUP end the program by its own way
// out: promptly, the timer given back, the capture finished with the
// silence as its last writes, the terminal as it was. Every other signal
// that ends it and can be caught (Ctrl-\, SIGUSR1, a broken pipe...) does
// the same before it ends it; a crash kills it, and the terminal is still
// restored.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "edge_songs.h"
#include "player/player_texts.h"
#include "support/scratch_folder.h"
#include "support/song_bytes.h"
#include "support/tmux_session.h"
#include "support/vgm_reader.h"

namespace {

const std::string start_text = playing_text;
const std::string end_text = played_to_end_text;

struct ExitCase {
    const char *name;
    const char *key;      // typed at the terminal (tmux's key names), or
    int signal;           // sent from outside, or neither: the song plays out
    int dies_by;          // the signal that kills the program, 0 when it ends itself
    bool finishes = true; // the program stops the song and finishes its capture first
    int within_ms = 2000; // how soon after the key or the signal it has ended
};

// A thousand keys that the player ignores, typed at once, then Escape: the
// waiting keys are taken without waiting for time to pass. Taken one an
// idle step, they would hold Escape back a second; the bound leaves room
// for a loaded machine and the sanitizers.
const char *thousand_keys_then_escape() {
    static std::string keys;
    if (keys.empty()) {
        for (int i = 0; i < 1000; ++i)
            keys += "x ";
        keys += "Escape";
    }
    return keys.c_str();
}

void PrintTo(const ExitCase &c, std::ostream *os) { *os << c.name; }

class PlayerExit : public ::testing::TestWithParam<ExitCase> {
  protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_FALSE(scratch_.folder().empty());
    }

    std::string file(const std::string &name) const { return scratch_.path(name); }

    // Runs tunbox on `song` in the terminal, noting the terminal's settings
    // before and after and the program's status.
    void start_player(const Bytes &song) {
        std::ofstream(file("song.dat"), std::ios::binary)
            .write(reinterpret_cast<const char *>(song.data()),
                   static_cast<std::streamsize>(song.size()));
        std::ofstream(file("run-player"))
            << "export TUNBOX_OUTPUT=sound,vgm:capture.vgm SDL_AUDIODRIVER=disk "
               "SDL_DISKAUDIOFILE=audio.raw\n"
               // Ctrl-C and Ctrl-\ reach every process of the terminal: the
               // script outlives them, as an interactive shell would.
               "trap : INT QUIT\n"
               "stty -g >before\n"
               "sh -c 'echo $$ >pid; exec \"$0\" song.dat >out' '" TUNBOX_PATH "'\n"
               "echo $? >status.new && mv status.new status\n"
               "stty -g >after\n"
               "exec sleep 60\n";
        session_.start(scratch_.folder(), "sh run-player");
        ASSERT_TRUE(eventually([&] { return !read_text_file(file("pid")).empty(); }));
        pid_ = std::stoi(read_text_file(file("pid")));
    }

    // The rows that scroll, 0-based, as tmux tells them.
    std::string scroll_region() const {
        std::string region = session_.tmux(
            {"display-message", "-p", "#{scroll_region_upper} #{scroll_region_lower}"});
        return region.substr(0, region.find('\n'));
    }

    bool ended() const { return !read_text_file(file("status")).empty(); }
    int status() const { return std::stoi(read_text_file(file("status"))); }

    ScratchFolder scratch_;
    TmuxSession session_;
    pid_t pid_ = 0;
};

// Whether the writes end with the silence of every voice: after the last
// note on, a note off of each voice 0 to 8 in turn, the last write of all
// that of voice 8.
testing::AssertionResult ends_with_the_silence(const std::vector<VgmWrite> &writes) {
    auto keyed = [](const VgmWrite &w) {
        return w.reg >= 0xB0 && w.reg <= 0xB8 && (w.value & 0x20);
    };
    size_t last_on = writes.size();
    for (size_t i = 0; i < writes.size(); ++i)
        if (keyed(writes[i])) last_on = i;
    if (last_on == writes.size()) return testing::AssertionFailure() << "no note was played";
    int next_voice = 0;
    for (size_t i = last_on + 1; i < writes.size(); ++i)
        if (writes[i].reg == 0xB0 + next_voice && !(writes[i].value & 0x20)) ++next_voice;
    if (next_voice != 9) return testing::AssertionFailure() << "voices released: " << next_voice;
    if (writes.back().reg != 0xB8)
        return testing::AssertionFailure() << "a write after the silence";
    return testing::AssertionSuccess();
}

TEST_P(PlayerExit, EndsPromptlyWithTheTerminalAsItWas) {
    const ExitCase &c = GetParam();
    bool plays_out = !c.key && !c.signal;
    start_player(song_of_notes(plays_out ? 1 : 60));
    // Playing: the terminal is in the player's mode, and the sound device
    // has taken a fifth of a second of samples.
    std::string before = read_text_file(file("before"));
    ASSERT_FALSE(before.empty());
    before.pop_back(); // its newline
    ASSERT_TRUE(eventually([&] { return ended() || session_.terminal_settings() != before; }));
    if (!plays_out) {
        ASSERT_TRUE(eventually([&] {
            struct stat info;
            return stat(file("audio.raw").c_str(), &info) == 0 && info.st_size > 64 * 1024;
        }));
        ASSERT_FALSE(ended());
        // The status line on the bottom row, kept out of the scroll region;
        // a song without a track name goes by its file's name.
        ASSERT_TRUE(eventually([&] {
            return session_.row(25).rfind("song.dat  0:0", 0) == 0 && scroll_region() == "0 23";
        })) << session_.screen();
    }

    auto asked = std::chrono::steady_clock::now();
    if (c.key) session_.keys(c.key);
    if (c.signal) kill(pid_, c.signal);
    ASSERT_TRUE(eventually([&] { return ended(); })) << session_.screen();
    auto took = std::chrono::steady_clock::now() - asked;
    if (!plays_out) {
        EXPECT_LT(took, std::chrono::milliseconds(c.within_ms));
    }

    ASSERT_TRUE(eventually([&] { return !read_text_file(file("after")).empty(); }));
    EXPECT_EQ(read_text_file(file("after")), before + "\n");
    // The status line is gone, and the whole terminal scrolls again.
    EXPECT_EQ(session_.screen().find("Esc: stop"), std::string::npos) << session_.screen();
    EXPECT_EQ(scroll_region(), "0 24");
    EXPECT_EQ(status(), c.dies_by ? 128 + c.dies_by : 0);
    if (!c.finishes) {
        // A crash keeps no capture, and leaves no temporary file.
        EXPECT_FALSE(std::filesystem::exists(file("capture.vgm")));
        for (const auto &entry : std::filesystem::directory_iterator(scratch_.folder()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        return;
    }
    EXPECT_EQ(read_text_file(file("out")), plays_out ? start_text + end_text : start_text);
    VgmFile capture = read_vgm(file("capture.vgm"));
    ASSERT_TRUE(capture.valid) << capture.error;
    ASSERT_FALSE(capture.writes.empty());
    EXPECT_LE(capture.writes.back().sample, capture.end_sample);
    if (!plays_out) {
        EXPECT_TRUE(ends_with_the_silence(capture.writes));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, PlayerExit,
                         testing::Values(ExitCase{"Escape", "Escape", 0, 0},
                                         ExitCase{"EscapeAfterAThousandKeys",
                                                  thousand_keys_then_escape(), 0, 0, true, 500},
                                         // The sound switched off and on again, then Escape.
                                         ExitCase{"SoundOffOnThenEscape", "S s Escape", 0, 0},
                                         ExitCase{"SongEnd", nullptr, 0, 0},
                                         ExitCase{"CtrlC", "C-c", 0, 0},
                                         ExitCase{"Sigterm", nullptr, SIGTERM, 0},
                                         ExitCase{"Sighup", nullptr, SIGHUP, 0},
                                         ExitCase{"Sigsegv", nullptr, SIGSEGV, SIGSEGV, false},
                                         ExitCase{"Sigabrt", nullptr, SIGABRT, SIGABRT, false},
                                         ExitCase{"CtrlBackslash", "C-\\", 0, SIGQUIT},
                                         ExitCase{"Sigusr1", nullptr, SIGUSR1, SIGUSR1},
                                         ExitCase{"Sigpipe", nullptr, SIGPIPE, SIGPIPE},
                                         ExitCase{"Sigalrm", nullptr, SIGALRM, SIGALRM}),
                         [](const testing::TestParamInfo<ExitCase> &p) { return p.param.name; });

} // namespace
