// SPDX-License-Identifier: MIT
// The card's output files through the real player: a file takes its
// target's place only when the run ends well. A run that fails, is refused
// or is killed leaves an earlier file byte for byte; a full disk or a device
// that takes no bytes ends the run with status 1 and one line that names the
// file and the system's reason.
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "edge_songs.h"
#include "platform/host/output_file.h"
#include "player/player_texts.h"
#include "support/background_program.h"
#include "support/scratch_folder.h"
#include "support/tmux_session.h"
#include "support/vgm_reader.h"
#include "tools/analysis/song_info.h"
#include "tools/song_files/song_file.h"

namespace {

const char *const kinds[] = {"wav", "flac", "vgm"};

std::string earlier_content(const std::string &kind) { return "an earlier " + kind + " file\n"; }

// Frames in a sound file, or -1 when it cannot be read as one.
sf_count_t sound_frames(const std::string &path) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return -1;
    sf_close(file);
    return info.frames;
}

class OutputFiles : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.folder().empty());
        scratch_.write("song.dat", song_of_notes(2));
        scratch_.write("large.dat", song_of_size(65536));
        scratch_.write("long.dat", song_with_a_wait());
        for (const char *kind : kinds) {
            std::ofstream(path(std::string("x.") + kind)) << earlier_content(kind);
        }
    }

    std::string path(const std::string &name) const { return scratch_.path(name); }

    std::string all_three() const { return "wav:x.wav,flac:x.flac,vgm:x.vgm"; }

    // Whether the player's temporary WAV file grows past `size` bytes.
    bool wav_grows_past(pid_t player, off_t size) const {
        return eventually([&] {
            struct stat info;
            return stat(pc::temporary_path_of(path("x.wav"), player).c_str(), &info) == 0 &&
                   info.st_size > size;
        });
    }

    void expect_earlier_files_unchanged() const {
        for (const char *kind : kinds)
            EXPECT_EQ(read_text_file(path(std::string("x.") + kind)), earlier_content(kind))
                << kind;
    }

    ScratchFolder scratch_;
};

struct FailedRun {
    const char *name;
    std::vector<std::string> arguments; // the player's, in the scratch folder
    const char *extra_outputs;          // after the three files
    const char *said;                   // a part of what standard error says
};

void PrintTo(const FailedRun &c, std::ostream *os) { *os << c.name; }

class OutputFilesAfterAFailedRun : public OutputFiles,
                                   public testing::WithParamInterface<FailedRun> {};

TEST_P(OutputFilesAfterAFailedRun, LeaveTheEarlierFilesAndNoTemporaryFile) {
    const FailedRun &c = GetParam();
    std::vector<std::string> command = {TUNBOX_PATH};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    BackgroundProgram player(command, scratch_.folder(),
                             {{"TUNBOX_OUTPUT", all_three() + c.extra_outputs}});
    ASSERT_TRUE(player.wait());
    EXPECT_NE(read_text_file(path("err")).find(c.said), std::string::npos)
        << read_text_file(path("err"));
    expect_earlier_files_unchanged();
    Bytes song = song_of_notes(2);
    EXPECT_EQ(read_text_file(path("song.dat")), std::string(song.begin(), song.end()));
    EXPECT_EQ(scratch_.names(), (std::vector<std::string>{"err", "large.dat", "long.dat", "out",
                                                          "song.dat", "x.flac", "x.vgm", "x.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, OutputFilesAfterAFailedRun,
    testing::Values(FailedRun{"MissingSong", {"missing.dat"}, "", ""},
                    FailedRun{"NoArgument", {}, "", ""},
                    FailedRun{"SongTooLarge", {"large.dat"}, "", ""},
                    FailedRun{"UnknownOutput", {"song.dat"}, ",bogus", "unknown output 'bogus'"},
                    FailedRun{"SameFileTwice",
                              {"song.dat"},
                              ",vgm:./x.wav",
                              "two outputs name the same file, ./x.wav"},
                    FailedRun{"SongAsOutput",
                              {"./song.dat"},
                              ",vgm:song.dat",
                              "an output names the song file, song.dat"}),
    [](const testing::TestParamInfo<FailedRun> &p) { return p.param.name; });

TEST_F(OutputFiles, ASigkillLeavesTheEarlierFiles) {
    BackgroundProgram player({TUNBOX_PATH, "long.dat"}, scratch_.folder(),
                             {{"TUNBOX_OUTPUT", all_three()}});
    // The player is writing: its temporary files have grown past their headers.
    ASSERT_TRUE(wav_grows_past(player.pid(), 100000));
    kill(player.pid(), SIGKILL);
    ASSERT_TRUE(player.wait());
    expect_earlier_files_unchanged();
}

// A signal during a rest of hours in fast mode: the player stops the song
// at once, as Escape does, and finishes every file; the break and the
// requests to end leave it by its own way out, every other signal ends it
// once its files are in their places.
struct EndingSignal {
    int number;
    bool by_its_own_way_out;
};

void PrintTo(const EndingSignal &c, std::ostream *os) { *os << strsignal(c.number); }

class OutputFilesAfterASignal : public OutputFiles,
                                public testing::WithParamInterface<EndingSignal> {};

TEST_P(OutputFilesAfterASignal, AreFinishedDuringARestOfHours) {
    const EndingSignal &c = GetParam();
    BackgroundProgram player({TUNBOX_PATH, "long.dat"}, scratch_.folder(),
                             {{"TUNBOX_OUTPUT", all_three()}});
    ASSERT_TRUE(wav_grows_past(player.pid(), 100000));
    kill(player.pid(), c.number);
    // Without a look at its signals during the rest, the player would go on
    // for hours of the song.
    ASSERT_TRUE(player.wait());
    EXPECT_TRUE(c.by_its_own_way_out ? exited_with(player.status(), 0)
                                     : ended_by(player.status(), c.number))
        << player.status();
    sf_count_t frames = sound_frames(path("x.wav"));
    EXPECT_GT(frames, 50000);
    EXPECT_EQ(sound_frames(path("x.flac")), frames);
    VgmFile capture = read_vgm(path("x.vgm"));
    ASSERT_TRUE(capture.valid) << capture.error;
    // The capture ends where the sound files end (44100 Hz against the chip's
    // rate of 3579545 / 72 Hz: rounded to 49716, it would drift a sample in
    // every ten seconds of song).
    EXPECT_NEAR(double(capture.end_sample), frames * 44100.0 / (3579545.0 / 72), 2);
    EXPECT_EQ(scratch_.names(), (std::vector<std::string>{"err", "large.dat", "long.dat", "out",
                                                          "song.dat", "x.flac", "x.vgm", "x.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, OutputFilesAfterASignal,
                         testing::Values(EndingSignal{SIGINT, true}, EndingSignal{SIGTERM, true},
                                         EndingSignal{SIGHUP, true}, EndingSignal{SIGQUIT, false},
                                         EndingSignal{SIGPIPE, false}, EndingSignal{SIGUSR1, false},
                                         EndingSignal{SIGUSR2, false}, EndingSignal{SIGALRM, false},
                                         EndingSignal{SIGXCPU, false},
                                         EndingSignal{SIGVTALRM, false},
                                         EndingSignal{SIGPROF, false},
                                         EndingSignal{SIGRTMIN, false},
                                         EndingSignal{SIGRTMAX, false}),
                         [](const testing::TestParamInfo<EndingSignal> &p) {
                             if (p.param.number == SIGRTMIN) return std::string("RTMIN");
                             if (p.param.number == SIGRTMAX) return std::string("RTMAX");
                             return std::string(sigabbrev_np(p.param.number));
                         });

// A break signal that the player's parent ignores (a hangup under nohup,
// Ctrl-C for a job in the background of a shell without job control) stays
// ignored: the song plays on, and a request to end still ends it.
TEST_F(OutputFiles, BreakSignalsThatTheParentIgnoresLeaveTheSongPlaying) {
    BackgroundProgram player({"/bin/sh", "-c", "trap '' HUP INT; exec '" TUNBOX_PATH "' long.dat"},
                             scratch_.folder(), {{"TUNBOX_OUTPUT", "wav:x.wav"}});
    auto grown_past = [&](off_t size) { return wav_grows_past(player.pid(), size); };
    ASSERT_TRUE(grown_past(100000));
    kill(player.pid(), SIGHUP);
    kill(player.pid(), SIGINT);
    // Stopped by them, the player would have put its file in place at once.
    constexpr off_t later = 4 << 20;
    ASSERT_TRUE(grown_past(later));
    kill(player.pid(), SIGTERM);
    ASSERT_TRUE(player.wait());
    ASSERT_TRUE(WIFEXITED(player.status()));
    EXPECT_EQ(WEXITSTATUS(player.status()), 0);
    EXPECT_GT(sound_frames(path("x.wav")), later / 2);
}

TEST_F(OutputFiles, ARunThatEndsWellReplacesTheEarlierFilesKeepingModeAndLinks) {
    chmod(path("x.wav").c_str(), 0640);
    // x.vgm names the file that is replaced; the link stays a link.
    std::filesystem::rename(path("x.vgm"), path("capture.vgm"));
    std::filesystem::create_symlink("capture.vgm", path("x.vgm"));
    BackgroundProgram player({TUNBOX_PATH, "song.dat"}, scratch_.folder(),
                             {{"TUNBOX_OUTPUT", all_three()}});
    ASSERT_TRUE(player.wait());
    ASSERT_TRUE(WIFEXITED(player.status()));
    EXPECT_EQ(WEXITSTATUS(player.status()), 0);

    // The two seconds of the song.
    EXPECT_GT(sound_frames(path("x.wav")), 49716 * 19 / 10);
    EXPECT_EQ(sound_frames(path("x.flac")), sound_frames(path("x.wav")));
    EXPECT_TRUE(read_vgm(path("capture.vgm")).valid);
    EXPECT_TRUE(std::filesystem::is_symlink(path("x.vgm")));
    struct stat info;
    ASSERT_EQ(stat(path("x.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(scratch_.names(),
              (std::vector<std::string>{"capture.vgm", "err", "large.dat", "long.dat", "out",
                                        "song.dat", "x.flac", "x.vgm", "x.wav"}));
}

// A WAV file past 4 GiB (a rest of twelve hours): RF64, which says its true
// length. Run only in the plain build, where the render takes half a minute
// (the sanitizers would make it many), and where the disk has room for it.
TEST_F(OutputFiles, AWavPastFourGibibytesIsRf64WithItsTrueLength) {
#ifdef TUNBOX_SANITIZED_BUILD
    GTEST_SKIP() << "a render of twelve hours runs in the plain build only";
#endif
    constexpr uint64_t needed = 5ull << 30;
    struct statvfs disk;
    ASSERT_EQ(statvfs(scratch_.folder().c_str(), &disk), 0);
    uint64_t free_bytes = uint64_t(disk.f_bavail) * disk.f_frsize;
    if (free_bytes < needed)
        GTEST_SKIP() << "the disk has " << (free_bytes >> 20) << " MiB free; the test needs "
                     << (needed >> 20);
    // Twelve hours and six minutes at 96 ticks a half second, then the end.
    Bytes track =
        join({{0x00}, tempo_event(500000), quantity(192 * 3600 * 121 / 10), end_of_track});
    scratch_.write("rest.dat", song(96, {track}));
    BackgroundProgram player({TUNBOX_PATH, "rest.dat"}, scratch_.folder(),
                             {{"TUNBOX_OUTPUT", "wav:big.wav"}});
    ASSERT_TRUE(player.wait(std::chrono::minutes(5)));
    ASSERT_TRUE(WIFEXITED(player.status()));
    EXPECT_EQ(WEXITSTATUS(player.status()), 0);

    SF_INFO info{};
    SNDFILE *file = sf_open(path("big.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_close(file);
    std::remove(path("big.wav").c_str());
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
    // One sample every 24 timer clocks of the player's run, as its own
    // sequencer times it in process.
    songtool::PlayLimits limits;
    limits.clocks = 13ull * 3600 * 1193182;
    songtool::SongInfo run = songtool::analyse_song(songtool::read_file(path("rest.dat")), limits);
    ASSERT_TRUE(run.to_its_end);
    EXPECT_EQ(uint64_t(info.frames), run.clocks / 24);
    EXPECT_GT(uint64_t(info.frames) * 2, 1ull << 32);
}

// A VGM header counts samples in 32 bits, about 27 hours at 44100 Hz: a
// longer capture fails as a write does, and the earlier file stays.
TEST_F(OutputFiles, AVgmCaptureLongerThanItsHeaderCanCountIsRefused) {
#ifdef TUNBOX_SANITIZED_BUILD
    // A hundred million idle points of a millisecond each: half a minute
    // under the sanitizers on an idle machine, past the limit on a busy one.
    GTEST_SKIP() << "a run of 28 hours runs in the plain build only";
#endif
    // Ticks of 54 ms, near the timer's longest period: two million interrupts.
    Bytes track =
        join({{0x00}, tempo_event(54000 * 96), quantity(28 * 3600 * 1000 / 54), end_of_track});
    scratch_.write("rest.dat", song(96, {track}));
    BackgroundProgram player({TUNBOX_PATH, "rest.dat"}, scratch_.folder(),
                             {{"TUNBOX_OUTPUT", "vgm:x.vgm"}});
    ASSERT_TRUE(player.wait(std::chrono::minutes(1)));
    ASSERT_TRUE(WIFEXITED(player.status()));
    EXPECT_EQ(WEXITSTATUS(player.status()), 1);
    EXPECT_EQ(read_text_file(path("err")),
              "FM card: cannot write x.vgm: longer than a VGM file can hold\n");
    expect_earlier_files_unchanged();
}

// Targets with names as long as a folder allows, less the temporary name's
// additions, alike but for their endings: the temporary names are shortened
// and stay apart.
TEST_F(OutputFiles, LongTargetNamesAreWritten) {
    const std::string wav = std::string(246, 'x') + ".wav", vgm = std::string(246, 'x') + ".vgm";
    BackgroundProgram player({TUNBOX_PATH, "song.dat"}, scratch_.folder(),
                             {{"TUNBOX_OUTPUT", "wav:" + wav + ",vgm:" + vgm}});
    ASSERT_TRUE(player.wait());
    EXPECT_TRUE(exited_with(player.status(), 0)) << read_text_file(path("err"));
    EXPECT_GT(sound_frames(path(wav)), 50000);
    VgmFile capture = read_vgm(path(vgm));
    EXPECT_TRUE(capture.valid) << capture.error;
}

// A pipe cannot take a file whose header is written last: the player
// refuses it before the song plays, without waiting for a reader.
TEST_F(OutputFiles, APipeIsRefusedBeforeTheSongPlays) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    for (const char *kind : kinds) {
        BackgroundProgram player({TUNBOX_PATH, "song.dat"}, scratch_.folder(),
                                 {{"TUNBOX_OUTPUT", std::string(kind) + ":pipe"}});
        ASSERT_TRUE(player.wait()) << kind;
        EXPECT_TRUE(exited_with(player.status(), 1)) << kind;
        EXPECT_EQ(read_text_file(path("out")), board_not_found_text) << kind;
        EXPECT_NE(
            read_text_file(path("err"))
                .find("cannot create pipe: is a pipe, which cannot seek back to write the header"),
            std::string::npos)
            << read_text_file(path("err"));
    }
}

// A file that cannot be written to its end: a device that takes no bytes,
// written in place, and a small file system that fills up, where the
// earlier file must survive.
struct FullDisk {
    const char *kind;
    bool small_file_system; // else /dev/full
};

void PrintTo(const FullDisk &c, std::ostream *os) {
    *os << c.kind << (c.small_file_system ? " on a full file system" : " to /dev/full");
}

class OutputFilesOnAFullDisk : public OutputFiles, public testing::WithParamInterface<FullDisk> {
  protected:
    // Whether this machine lets a test mount a file system of its own (in
    // a user and mount namespace).
    static bool can_mount() {
        return std::system("unshare -Urm sh -c 'mount -t tmpfs tmpfs /mnt' >/dev/null 2>&1") == 0;
    }
};

TEST_P(OutputFilesOnAFullDisk, EndsTheRunWithStatusOneAndOneLine) {
    const FullDisk &c = GetParam();
    // Enough notes that every kind of file outgrows one page.
    scratch_.write("song.dat", song_of_notes(60));
    std::string target = std::string("x.") + c.kind;
    std::string shown = c.small_file_system ? target : "/dev/full";
    if (c.small_file_system) {
        if (!can_mount()) GTEST_SKIP() << "no file system of the test's own may be mounted here";
        // A file system of two pages: the earlier file takes one.
        std::filesystem::create_directory(path("disk"));
        std::ofstream(path("run")) << "mount -t tmpfs -o size=8k tmpfs disk || exit 99\n"
                                      "cd disk && printf 'earlier' >"
                                   << target << "\nTUNBOX_OUTPUT=" << c.kind << ":" << target
                                   << " '" TUNBOX_PATH "' ../song.dat >/dev/null 2>../err\n"
                                      "echo $? >../status\nls -A >../listing\ncat "
                                   << target << " >../after\n";
        ASSERT_EQ(std::system(("cd " + scratch_.folder() + " && unshare -Urm sh run").c_str()), 0);
        EXPECT_EQ(read_text_file(path("after")), "earlier");
        EXPECT_EQ(read_text_file(path("listing")), target + "\n");
    } else {
        ASSERT_EQ(
            std::system(("cd " + scratch_.folder() + " && TUNBOX_OUTPUT=" + c.kind +
                         ":/dev/full '" TUNBOX_PATH "' song.dat >/dev/null 2>err; echo $? >status")
                            .c_str()),
            0);
    }
    EXPECT_EQ(read_text_file(path("status")), "1\n");
    EXPECT_EQ(read_text_file(path("err")),
              "FM card: cannot write " + shown + ": No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputFilesOnAFullDisk,
                         testing::Values(FullDisk{"wav", false}, FullDisk{"flac", false},
                                         FullDisk{"vgm", false}, FullDisk{"wav", true},
                                         FullDisk{"flac", true}, FullDisk{"vgm", true}),
                         [](const testing::TestParamInfo<FullDisk> &p) {
                             return std::string(p.param.kind) +
                                    (p.param.small_file_system ? "OnAFullFileSystem" : "ToDevFull");
                         });

} // namespace
