// SPDX-License-Identifier: MIT
// songtool's renders as audio tools make them: WAV files in the plain PCM
// format, "-" as standard output (a WAV stream as the render goes) and
// standard input, a device as an output, and other rates through the
// resampler with the pitch kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/midi_fixtures.h"
#include "support/pitch.h"
#include "support/processes.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "tools/analysis/loudness.h"
#include "tools/analysis/sound_file_reader.h"
#include "tools/song_files/song_file.h"

namespace {

const std::string song = std::string(SONGS_DIR) + "/form-01.dat";

uint16_t little16(const std::vector<uint8_t> &b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The format tag of a WAV file's fmt chunk; 0 when it has none.
uint16_t wav_format_tag(const std::vector<uint8_t> &bytes) {
    for (size_t at = 12; at + 10 <= bytes.size();) {
        const uint32_t size = little16(bytes, at + 4) | uint32_t(little16(bytes, at + 6)) << 16;
        if (std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4) == "fmt ")
            return little16(bytes, at + 8);
        at += 8 + size + (size & 1);
    }
    return 0;
}

// Runs a shell command line in the scratch folder.
ProgramResult shell(const std::string &command) {
    return run_program("sh", {"-c", "cd '" + scratch_path("") + "' && " + command});
}

// songtool rendering to standard output, a pipe that the test reads as
// the render goes.
class StreamedRender {
  public:
    explicit StreamedRender(const std::vector<std::string> &arguments) {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        const std::string err = scratch_path("stream.err");
        pid_ = fork();
        if (pid_ == 0) {
            int in = open("/dev/null", O_RDONLY);
            int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(ends[1], 1);
            dup2(error, 2);
            std::vector<char *> argv = {const_cast<char *>(SONGTOOL_PATH)};
            for (const std::string &argument : arguments)
                argv.push_back(const_cast<char *>(argument.c_str()));
            argv.push_back(nullptr);
            execv(SONGTOOL_PATH, argv.data());
            _exit(127);
        }
        close(ends[1]);
        fd_ = ends[0];
    }
    ~StreamedRender() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait_for_end();
        }
    }
    StreamedRender(const StreamedRender &) = delete;
    StreamedRender &operator=(const StreamedRender &) = delete;

    pid_t pid() const { return pid_; }
    // The stream, as a path that a reader opens.
    std::string path() const { return "/dev/fd/" + std::to_string(fd_); }
    // Reads exactly `count` bytes of the stream (fewer at its end).
    std::string read_bytes(size_t count) {
        std::string bytes(count, '\0');
        size_t got = 0;
        for (ssize_t n; got < count && (n = read(fd_, &bytes[got], count - got)) > 0;)
            got += static_cast<size_t>(n);
        bytes.resize(got);
        return bytes;
    }
    // songtool's exit status, once the stream is read to its end.
    int wait_for_end() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        int status = -1;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

// A sound file or stream read to its end by libsndfile.
songtool::Render read_sound(const std::string &path) {
    songtool::SoundFileReader reader(path);
    songtool::Render render;
    render.rate = reader.rate();
    std::vector<float> block(songtool::SoundFileReader::block);
    while (size_t got = reader.read(block.data()))
        render.samples.insert(render.samples.end(), block.begin(), block.begin() + long(got));
    return render;
}

// The processes that `parent` has started and that still run.
std::vector<std::string> children_of(pid_t parent) {
    const std::string task = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent);
    std::istringstream pids(read_text_file(task + "/children"));
    std::vector<std::string> names;
    for (pid_t pid; pids >> pid;)
        if (process_state(pid) != 'Z') names.push_back(process_info(pid).name);
    return names;
}

TEST(RenderStreams, WavFilesArePlainPcm) {
    const std::string file = scratch_path("plain.wav");
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"render", song, file}).status, 0);
    EXPECT_EQ(wav_format_tag(songtool::read_file(file)), 1);
}

// The stream on standard output, read from the pipe as it comes, holds the
// samples and the rate of the file's render: for a song at the chip's rate
// and resampled, for a VGM file at its chip's rate, for a MIDI file.
TEST(RenderStreams, StandardOutputStreamsTheSamplesOfTheFile) {
    const std::string vgm = scratch_path("capture.vgm"), midi = scratch_path("chords.mid");
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"vgm", song, vgm}).status, 0);
    songtool::write_file(midi, chords_fixture());
    const struct {
        std::string input;
        std::vector<std::string> options;
        unsigned rate;
    } cases[] = {{song, {}, 49716},
                 {song, {"--rate", "48000"}, 48000},
                 {vgm, {}, 49716},
                 {vgm, {"--rate", "44100"}, 44100},
                 {midi, {}, 49716}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input + (c.options.empty() ? "" : " " + c.options[1]));
        std::vector<std::string> to_file = {"render", c.input, scratch_path("file.wav")};
        to_file.insert(to_file.end(), c.options.begin(), c.options.end());
        ProgramResult rendered = run_program(SONGTOOL_PATH, to_file);
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        const songtool::Render file = read_sound(scratch_path("file.wav"));

        std::vector<std::string> to_stream = {"render", c.input, "-"};
        to_stream.insert(to_stream.end(), c.options.begin(), c.options.end());
        StreamedRender streamed(to_stream);
        const songtool::Render stream = read_sound(streamed.path());
        EXPECT_EQ(streamed.wait_for_end(), 0) << read_text_file(scratch_path("stream.err"));
        EXPECT_EQ(stream.rate, c.rate);
        EXPECT_EQ(file.rate, c.rate);
        EXPECT_GT(file.samples.size(), c.rate);
        EXPECT_TRUE(stream.samples == file.samples)
            << stream.samples.size() << " samples streamed, " << file.samples.size() << " filed";
    }
}

// The header reaches the reader while the player still runs: it cannot
// have ended, since the rest of the song's samples are far more than the
// pipes hold. The header is the file's, its RIFF and data sizes open-ended.
TEST(RenderStreams, TheHeaderComesWhileThePlayerRuns) {
    const std::string file = scratch_path("whole.wav");
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"render", song, file}).status, 0);
    std::string expected = read_text_file(file).substr(0, 80);
    expected.replace(4, 4, "\xFF\xFF\xFF\xFF");
    expected.replace(76, 4, "\xFF\xFF\xFF\xFF");

    StreamedRender streamed({"render", song, "-"});
    EXPECT_EQ(streamed.read_bytes(80), expected);
    EXPECT_EQ(children_of(streamed.pid()), std::vector<std::string>{"tunbox"});
    const std::string rest = streamed.read_bytes(size_t{1} << 30);
    EXPECT_EQ(rest.size() + 80, songtool::read_file(file).size());
    EXPECT_EQ(streamed.wait_for_end(), 0);
}

TEST(RenderStreams, FormatFlacGoesToStandardOutputAndADeviceTakesARender) {
    ProgramResult flac = run_program(SONGTOOL_PATH, {"render", song, "-", "--format", "flac"});
    ASSERT_EQ(flac.status, 0) << flac.err;
    EXPECT_EQ(flac.out.substr(0, 4), "fLaC");
    for (const char *command : {"render", "vgm"}) {
        ProgramResult dropped = run_program(SONGTOOL_PATH, {command, song, "/dev/null"});
        EXPECT_EQ(dropped.status, 0) << command << ": " << dropped.err;
    }
}

TEST(RenderStreams, StandardInputTakesASongAndAVgmFile) {
    const std::string tool = "'" SONGTOOL_PATH "'";
    ProgramResult piped =
        shell(tool + " render - piped.wav <'" + song + "' && " + tool + " vgm - - <'" + song +
              "' >piped.vgm && " + tool + " render - from-vgm.wav <piped.vgm && " + tool +
              " info - <'" + song + "'");
    ASSERT_EQ(piped.status, 0) << piped.err;
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"render", song, scratch_path("named.wav")}).status, 0);
    EXPECT_EQ(songtool::read_file(scratch_path("piped.wav")),
              songtool::read_file(scratch_path("named.wav")));
    EXPECT_GT(songtool::read_render(scratch_path("from-vgm.wav")).samples.size(), 49716u * 50);
    EXPECT_NE(piped.out.find("The Entertainer"), std::string::npos) << piped.out;
}

// A reader that goes early ends songtool by SIGPIPE, as a program in a
// pipeline ends, with its scratch files removed.
TEST(RenderStreams, AReaderThatGoesLeavesNoScratchFiles) {
    const std::string scratch = scratch_path("tmp");
    ASSERT_EQ(run_program("mkdir", {"-p", scratch}).status, 0);
    for (const std::string options : {"", " --rate 48000", " --format flac"}) {
        SCOPED_TRACE(options);
        ProgramResult cut = run_program(
            "bash", {"-c", "TMPDIR='" + scratch + "' '" SONGTOOL_PATH "' render - -" + options +
                               " <'" + song + "' | head -c 100 >/dev/null; echo ${PIPESTATUS[0]}"});
        EXPECT_EQ(cut.out, "141\n") << cut.err; // 128 + SIGPIPE
        EXPECT_EQ(cut.err, "");
        EXPECT_EQ(run_program("ls", {"-A", scratch}).out, "");
    }
}

// One A4 of two seconds on a flute, whose partials are the note's own.
std::string a4_song() {
    const std::string score = scratch_path("a4.score");
    std::ofstream(score) << "title \"A4\"\ncomposer \"a test\"\nbank " SONGS_DIR
                            "/instruments.bank\ndivision 480\ntempo 120\nmeter 4/4\n"
                            "track a voice 0 instrument flute\n  v127\n  a4/1 |\n";
    const std::string out = scratch_path("a4.dat");
    ProgramResult compiled = run_program(SONGTOOL_PATH, {"compile", score, out});
    EXPECT_EQ(compiled.status, 0) << compiled.err;
    return out;
}

TEST(RenderStreams, ARateOtherThanTheChipsKeepsThePitch) {
    const std::string a4 = a4_song();
    for (unsigned rate : {44100u, 48000u, 49716u}) {
        SCOPED_TRACE(rate);
        const std::string out = scratch_path("a4-" + std::to_string(rate) + ".wav");
        ProgramResult render =
            run_program(SONGTOOL_PATH, {"render", a4, out, "--rate", std::to_string(rate)});
        ASSERT_EQ(render.status, 0) << render.err;
        songtool::Render sound = songtool::read_render(out);
        EXPECT_EQ(sound.rate, rate);
        EXPECT_NEAR(pitch_hz(sound.samples, rate, 0.5), 440.0, 2.5);
        EXPECT_EQ(wav_format_tag(songtool::read_file(out)), 1);
    }
}

} // namespace
