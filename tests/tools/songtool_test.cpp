// SPDX-License-Identifier: MIT
// songtool's command line: help, usage errors, and exports through the
// player that sits beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "support/midi_fixtures.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/tmux_session.h"
#include "tools/analysis/loudness.h"
#include "tools/song_files/song_file.h"

namespace {

// One bad command line and the complaint it must draw. A row holds only what differs between
// cases; the exit status, the empty standard output and the start of the usage text are the same
// for all rows and stand in the test body.
struct Usage {
    // Becomes the test's name suffix through the generator at the end of the suite, so it has to
    // be unique among the rows and made of letters, digits or underscores, as googletest demands.
    const char *name;
    std::vector<std::string> arguments;
    // The text between "songtool: " and the line break, without either, since the test adds both.
    const char *message;
};

void PrintTo(const Usage &c, std::ostream *os) { *os << c.name; }

class UsageError : public ::testing::TestWithParam<Usage> {};

// Status 2 sets a wrong command line apart from a failure while working on a file, which the later
// tests expect as status 1.
TEST_P(UsageError, ExitsWithTwoAndTheUsage) {
    ProgramResult result = run_program(SONGTOOL_PATH, GetParam().arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // rfind with position 0 can match only at the very start, so this is a prefix test: the
    // complaint must be the first line and the usage must follow at once. The rest of the usage
    // text is left open, so that adding a command doesn't break these cases.
    EXPECT_EQ(result.err.rfind(
                  std::string("songtool: ") + GetParam().message + "\nusage: songtool compile", 0),
              0u)
        << result.err;
}

// No case creates the files it names, so the usage error has to come before a failure to open
// them. Several rows sit at the edge of number parsing: "inf" and "1e300" are numbers to the C
// library yet no usable limit, "96x" has a tail after valid digits, and 4294967296 is 2^32, one
// more than 32 unsigned bits hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    ::testing::Values(
        Usage{"NoCommand", {}, "no command given"},
        Usage{"UnknownCommand", {"dance", "x.dat"}, "unknown command 'dance'"},
        Usage{"ImportOneFile", {"import", "x.mid"}, "import takes a MIDI file and an output file"},
        Usage{"ImportRhythmOfNoKind",
              {"import", "x.mid", "x.dat", "--rhythm", "maybe"},
              "--rhythm takes auto, on or off"},
        Usage{"PlayTwoFiles", {"play", "a.mid", "b.mid"}, "play takes one song or MIDI file"},
        Usage{"CompileOneFile", {"compile", "x.score"}, "compile takes a score and an output file"},
        Usage{"InfoTwoFiles", {"info", "a.dat", "b.dat"}, "info takes one song file"},
        Usage{"RenderUnknownKind",
              {"render", "a.dat", "a.mp3"},
              "render writes a .wav or a .flac file, not a.mp3"},
        Usage{"VgmToAnotherKind", {"vgm", "a.dat", "a.wav"}, "vgm writes a .vgm file, not a.wav"},
        Usage{"VgmWithoutOutput", {"vgm", "a.dat"}, "vgm takes a song file and an output file"},
        Usage{"LongestNotHours",
              {"render", "a.dat", "a.wav", "--longest", "day"},
              "--longest needs a number of hours"},
        Usage{"LongestEndless",
              {"info", "a.dat", "--longest", "inf"},
              "--longest needs a number of hours"},
        Usage{"LongestPastTheClock",
              {"vgm", "a.dat", "a.vgm", "--longest", "1e300"},
              "--longest needs a number of hours"},
        Usage{
            "InfoPlayerWithoutProgram", {"info", "a.dat", "--player"}, "--player needs a program"},
        Usage{"NotesEveryWithoutTicks",
              {"notes", "a.dat", "--every"},
              "--every needs a number of ticks"},
        Usage{"NotesEveryZero",
              {"notes", "a.dat", "--every", "0"},
              "--every needs a number of ticks"},
        Usage{"NotesEveryNotANumber",
              {"notes", "a.dat", "--every", "96x"},
              "--every needs a number of ticks"},
        Usage{"NotesEveryPastTheTicks",
              {"notes", "a.dat", "--every", "4294967296"},
              "--every needs a number of ticks"},
        Usage{"NotesTwoFiles", {"notes", "a.dat", "b.dat"}, "notes takes one song file"},
        Usage{"TimbreWithoutName",
              {"timbre", "a.bank"},
              "timbre takes a bank, a timbre's name and a note"}),
    [](const ::testing::TestParamInfo<Usage> &p) { return std::string(p.param.name); });

TEST(Songtool, HelpNamesEveryCommand) {
    ProgramResult result = run_program(SONGTOOL_PATH, {"--help"});
    EXPECT_EQ(result.status, 0);
    for (const char *word : {"compile", "import", "play", "--rhythm", "--report", "info", "render",
                             "vgm", "notes", "timbre", "--loudness", "--every",
                             "docs/score-format.md", "--player", "--rate", "--format", "--version"})
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
}

// No --player is given here, so the export passes only if songtool finds the player by itself.
TEST(Songtool, VgmExportRunsThePlayerBesideIt) {
    std::string song = std::string(SONGS_DIR) + "/form-01.dat";
    std::string out = scratch_path("export.vgm");
    ProgramResult result = run_program(SONGTOOL_PATH, {"vgm", song, out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, ""); // no progress shown off a terminal
    std::vector<uint8_t> vgm = songtool::read_file(out);
    // An assertion rather than an expectation, because the next line reads the first four bytes
    // and must not run on an empty file. The bound of 0x80, 128 bytes, also rules out a file that
    // holds little more than a header.
    ASSERT_GT(vgm.size(), 0x80u);
    EXPECT_EQ(std::string(vgm.begin(), vgm.begin() + 4), "Vgm ");
}

TEST(Songtool, ExportReportsAPlayerThatDoesNotPlayTheSong) {
    // A file the player loads but refuses to read as a song is no song at
    // all for the analysis; a player that cannot run is named.
    ProgramResult missing_player =
        run_program(SONGTOOL_PATH, {"vgm", std::string(SONGS_DIR) + "/form-01.dat",
                                    scratch_path("x.vgm"), "--player", scratch_path("no-player")});
    // The command line itself is well formed, so the status is 1 and not the 2 of a usage error.
    EXPECT_EQ(missing_player.status, 1);
    EXPECT_NE(missing_player.err.find("cannot run the player"), std::string::npos)
        << missing_player.err;
    // This run uses the default player again, so what fails is the bank given in place of a song.
    // Only the file's name is looked for in the message, not its wording.
    ProgramResult not_a_song =
        run_program(SONGTOOL_PATH,
                    {"vgm", std::string(SONGS_DIR) + "/instruments.bank", scratch_path("x.vgm")});
    EXPECT_EQ(not_a_song.status, 1);
    EXPECT_NE(not_a_song.err.find("instruments.bank"), std::string::npos) << not_a_song.err;
}

// ---------------------------------------------------------------- import --

TEST(Songtool, ImportWritesTheSongAndSaysWhatBecameOfTheNotes) {
    const std::string midi = scratch_path("cli-chords.mid"), song = scratch_path("cli-chords.dat");
    songtool::write_file(midi, chords_fixture());
    ProgramResult plain = run_program(SONGTOOL_PATH, {"import", midi, song, "--no-level"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out,
              song +
                  ": 18 notes: 15 placed, 3 dropped, 0 shortened; melodic mode, 1 instrument, "
                  "0:03.000 played in 0:03.030, " +
                  std::to_string(songtool::read_file(song).size()) + " bytes\n");
    // By default the level is placed, and the summary says how.
    ProgramResult levelled = run_program(SONGTOOL_PATH, {"import", midi, song});
    ASSERT_EQ(levelled.status, 0) << levelled.err;
    EXPECT_NE(levelled.out.find(" bytes; levelled by +9.1 dB to -23.6 LUFS\n"), std::string::npos)
        << levelled.out;
    ProgramResult report =
        run_program(SONGTOOL_PATH, {"import", midi, song, "--report", "--rhythm", "on"});
    ASSERT_EQ(report.status, 0) << report.err;
    for (const char *line :
         {"notes in:       18\n", "dropped:        6", "mode:           rhythm",
          "instruments:    grand-piano\n", "   1                18     12         0\n",
          "played:         0 ticks dropped; 12 of 12 notes placed heard, the worst 0."})
        EXPECT_NE(report.out.find(line), std::string::npos) << line << " in\n" << report.out;
}

TEST(Songtool, ImportRefusesAFileWithNothingToPlayAndWarnsOfDamage) {
    const std::string bad = scratch_path("cli-bad.mid"), cut = scratch_path("cli-cut.mid");
    songtool::write_file(bad, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    ProgramResult refused =
        run_program(SONGTOOL_PATH, {"import", bad, scratch_path("cli-bad.dat")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "songtool: " + bad +
                               ": at byte 8: a RIFF file that is not a RIFF MIDI (RMID) file\n");
    std::vector<uint8_t> bytes = chords_fixture();
    bytes.resize(bytes.size() - 20);
    songtool::write_file(cut, bytes);
    ProgramResult warned = run_program(SONGTOOL_PATH, {"import", cut, scratch_path("cli-cut.dat")});
    EXPECT_EQ(warned.status, 0);
    EXPECT_NE(warned.err.find("songtool: " + cut + ": warning: at byte 14: track 0 is cut short"),
              std::string::npos)
        << warned.err;
    // Notes in running status with no status before them: nothing to play,
    // and the warning says why.
    const std::string statusless = scratch_path("cli-statusless.mid");
    songtool::write_file(statusless,
                         midi_file(0, 480, {MidiTrackBuilder().at(0, {60, 100}).bytes(480)}));
    ProgramResult nothing =
        run_program(SONGTOOL_PATH, {"import", statusless, scratch_path("cli-statusless.dat")});
    EXPECT_EQ(nothing.status, 1);
    const size_t warning = nothing.err.find(
        "songtool: " + statusless + ": warning: at byte 23: track 0 has the data byte 0x3C");
    EXPECT_NE(warning, std::string::npos) << nothing.err;
    EXPECT_GT(nothing.err.find("the file's tracks hold no note to play"), warning) << nothing.err;
    // A tempo of 0 is passed over, and said.
    const std::string still = scratch_path("cli-tempo0.mid");
    songtool::write_file(
        still, midi_file(0, 480, {MidiTrackBuilder().tempo(0, 0).note(0, 480, 0, 60).bytes()}));
    ProgramResult told =
        run_program(SONGTOOL_PATH, {"import", still, scratch_path("cli-tempo0.dat")});
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_NE(told.err.find("sets a tempo of 0 microseconds a quarter note; passed over"),
              std::string::npos)
        << told.err;
}

// A file too large for the player even thinned: the import writes nothing
// and leaves an earlier song as it was, unless it may end early.
TEST(Songtool, ImportEndsASongEarlyOnlyWhenToldTo) {
    const std::string midi = scratch_path("cli-long.mid"), song = scratch_path("cli-long.dat");
    songtool::write_file(midi, equal_notes_fixture(14000));
    const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    songtool::write_file(song, earlier);
    ProgramResult refused = run_program(SONGTOOL_PATH, {"import", midi, song});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("songtool: " + midi +
                                    ": too large for the player's 65535 bytes "
                                    "even thinned; it fits if it ends at ",
                                0),
              0u)
        << refused.err;
    EXPECT_NE(refused.err.find(", which --end-early writes (songtool play, render and vgm play it "
                               "whole)\n"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(songtool::read_file(song), earlier);
    ProgramResult ended = run_program(SONGTOOL_PATH, {"import", midi, song, "--end-early"});
    ASSERT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.out.find(" to fit; melodic mode"), std::string::npos) << ended.out;
    EXPECT_LE(songtool::read_file(song).size(), songtool::largest_song);
}

TEST(Songtool, RenderAndPlayTakeAMidiFileThroughTheImport) {
    const std::string midi = scratch_path("cli-drums.mid");
    songtool::write_file(midi, drums_fixture());
    const std::string wav = scratch_path("cli-drums.wav");
    ProgramResult render = run_program(SONGTOOL_PATH, {"render", midi, wav});
    ASSERT_EQ(render.status, 0) << render.err;
    // A render converts the MIDI file first, and its account of the notes goes to standard error,
    // where the import command uses standard output.
    EXPECT_NE(render.err.find(midi + ": 33 notes: 33 placed"), std::string::npos) << render.err;
    // A WAV header of 44 bytes plus more than five seconds of 16-bit mono samples at the chip's
    // 49,716 Hz: 44 + 2 * 49716 * 5 = 497,204 bytes. A file with a header and hardly any sound
    // fails here.
    EXPECT_GT(songtool::read_file(wav).size(), 44u + 2 * 49716u * 5);
    // Played on a terminal it sounds through the device; here into a capture.
    const std::string vgm = scratch_path("cli-drums-played.vgm");
    // The variable is set for songtool and has to reach the player it starts; the capture
    // appearing at that path shows that it did.
    ProgramResult play =
        run_program(SONGTOOL_PATH, {"play", midi}, {{"TUNBOX_OUTPUT", "vgm:" + vgm}});
    EXPECT_EQ(play.status, 0) << play.err;
    EXPECT_GT(songtool::read_file(vgm).size(), 0x80u);
}

// A render is the card's sound, through its output stage, which takes
// away the offset of the banjo's half-sine carrier; --raw gives the chip's
// own output, offset and all. A VGM file renders alike.
TEST(Songtool, RenderGivesTheCardsSoundAndWithRawTheChipsOwn) {
    const std::string score = scratch_path("offset.score"), song = scratch_path("offset.dat");
    {
        std::ofstream out(score);
        out << "tempo 120\ntrack t voice 0 instrument banjo\n  v127 c4/2 r/2\n";
    }
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"compile", score, song, "--bank",
                                          std::string(SONGS_DIR) + "/instruments.bank"})
                  .status,
              0);
    const std::string vgm = scratch_path("offset.vgm");
    ASSERT_EQ(run_program(SONGTOOL_PATH, {"vgm", song, vgm}).status, 0);
    for (const std::string &source : {song, vgm}) {
        double mean[2] = {};
        for (bool raw : {false, true}) {
            const std::string wav = scratch_path(raw ? "offset-raw.wav" : "offset.wav");
            std::vector<std::string> args = {"render", source, wav};
            if (raw) args.push_back("--raw");
            ProgramResult render = run_program(SONGTOOL_PATH, args);
            ASSERT_EQ(render.status, 0) << render.err;
            songtool::Render sound = songtool::read_render(wav);
            ASSERT_FALSE(sound.samples.empty());
            for (float sample : sound.samples)
                mean[raw] += sample;
            mean[raw] /= double(sound.samples.size());
        }
        EXPECT_GT(std::fabs(mean[true]), 0.002) << source; // a fifth of a percent of full scale
        EXPECT_LT(std::fabs(mean[false]), 0.0001) << source;
    }
}

// A failure is one line: "songtool: ", the file it concerns, once, and the
// reason; status 1, nothing on standard output, and no output file made.
TEST(Songtool, FailuresNameTheirFileOnceAndSayWhy) {
    std::string folder = scratch_path("a-folder");
    mkdir(folder.c_str(), 0755);
    std::string text = scratch_path("notes.txt");
    std::ofstream(text) << "This is a text of some forty bytes, not a song.\n";
    std::string song = std::string(SONGS_DIR) + "/form-01.dat";
    std::string missing_folder = scratch_path("no-folder");
    std::string midi = scratch_path("failures.mid");
    // A valid input, so that the import into a missing folder fails for its output and not for
    // what it reads.
    songtool::write_file(midi, chords_fixture());
    // A file past what the tools read, and a device that never ends.
    std::string huge = scratch_path("huge.score");
    // truncate needs an existing file, so an empty one is made first.
    std::ofstream(huge).close();
    // 65 << 20 is 68,157,440 bytes, one mebibyte over the limit of 67,108,864 (64 << 20).
    // Extending a file this way normally takes no disk space for the gap. /dev/zero below covers
    // the case where a size asked for beforehand would not help and the reading itself has to
    // stop.
    ASSERT_EQ(truncate(huge.c_str(), off_t{65} << 20), 0);
    const std::string too_large = ": holds more than 67108864 bytes, more than the song tools read";
    struct Failure {
        std::vector<std::string> arguments;
        // What follows "songtool: ", without the line break. An empty string marks the case whose
        // output path is a folder; the loop builds that message from the output argument.
        std::string message;
    };
    // The table only builds strings. Nothing runs until the loop, which is why the folder that
    // stands in for an output file can still be made after it.
    const Failure failures[] = {
        {{"info", folder}, folder + ": Is a directory"},
        {{"info", text}, text + ": is not a song file"},
        {{"info", scratch_path("missing.dat")},
         scratch_path("missing.dat") + ": No such file or directory"},
        {{"render", folder, scratch_path("x.wav")}, folder + ": Is a directory"},
        {{"render", text, scratch_path("x.wav")}, text + ": is not a song file"},
        {{"render", song, missing_folder + "/x.wav"},
         "cannot create " + missing_folder + "/x.wav: No such file or directory"},
        {{"vgm", song, missing_folder + "/x.vgm"},
         "cannot create " + missing_folder + "/x.vgm: No such file or directory"},
        {{"render", song, folder + ".flac"}, ""},
        {{"compile", scratch_path("missing.score"), scratch_path("x.dat")},
         scratch_path("missing.score") + ": No such file or directory"},
        {{"compile", std::string(SONGS_DIR) + "/form-01.score", missing_folder + "/x.dat"},
         "cannot create " + missing_folder + "/x.dat: No such file or directory"},
        {{"import", midi, missing_folder + "/x.dat"},
         "cannot create " + missing_folder + "/x.dat: No such file or directory"},
        {{"compile", huge, scratch_path("x.dat")}, huge + too_large},
        {{"import", "/dev/zero", scratch_path("x.dat")}, "/dev/zero" + too_large},
    };
    // A folder in the place of the output file.
    mkdir((folder + ".flac").c_str(), 0755);
    for (const Failure &f : failures) {
        std::string message =
            f.message.empty() ? "cannot create " + f.arguments[2] + ": Is a directory" : f.message;
        ProgramResult result = run_program(SONGTOOL_PATH, f.arguments);
        // Comparing the whole of standard error, not searching it, is what proves that the file is
        // named once and that no second line follows.
        EXPECT_EQ(result.err, "songtool: " + message + "\n")
            << f.arguments[0] << " " << f.arguments[1];
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
    }
    // Two failed renders above were given this path as their output; access returns 0 only if the
    // file exists.
    EXPECT_NE(access(scratch_path("x.wav").c_str(), F_OK), 0);
}

// A command that runs out of memory says so, and what it was doing. (The
// sanitizers reserve more address space than any such limit allows.)
TEST(Songtool, OutOfMemoryIsSaidInWords) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run under a limit of address space";
#endif
    ScratchFolder scratch;
    std::ofstream(scratch.path("huge.mid")) << std::string(60000000, '\0');
    const std::string command = "cd '" + scratch.folder() + "' && ulimit -v 100000 && '" +
                                SONGTOOL_PATH + "' import huge.mid x.dat 2>err; echo $? >status";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_text_file(scratch.path("status")), "1\n");
    EXPECT_EQ(read_text_file(scratch.path("err")),
              "songtool: huge.mid: out of memory while importing it\n");
}

// A song file that cannot be written to its end, on a file system that
// fills up: the earlier file of that name stays as it was, and no
// temporary file is left beside it.
TEST(Songtool, ACompileThatCannotBeWrittenLeavesTheEarlierFile) {
    // Tries beforehand whether this system lets an ordinary user mount a tmpfs inside new user and
    // mount namespaces. Where that is forbidden, the test is skipped and not failed.
    if (std::system("unshare -Urm sh -c 'mount -t tmpfs tmpfs /mnt' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no file system of the test's own may be mounted here";
    ScratchFolder scratch;
    // The mount point has to exist before the script mounts its small file system on it.
    mkdir(scratch.path("disk").c_str(), 0755);
    // Two pages: the earlier file takes one, the song needs four.
    scratch.write("run",
                  "mount -t tmpfs -o size=8k tmpfs disk || exit 99\n"
                  "cd disk && printf earlier >x.dat\n"
                  "'" SONGTOOL_PATH "' compile '" SONGS_DIR "/form-02.score' x.dat 2>../err\n"
                  "echo $? >../status\nls -A >../listing\ncat x.dat >../after\n");
    // The mount vanishes with its namespace when the script ends, so the script itself copies the
    // status, the listing and the file's content to the folder outside. Its exit status is that of
    // its last command, cat, or 99 if the mount failed; songtool's own failure doesn't show here
    // but in the status file.
    ASSERT_EQ(std::system(("cd " + scratch.folder() + " && unshare -Urm sh run").c_str()), 0);
    auto text = [&](const char *name) { return read_text_file(scratch.path(name)); };
    EXPECT_EQ(text("status"), "1\n");
    EXPECT_EQ(text("err"), "songtool: cannot write x.dat: No space left on device\n");
    EXPECT_EQ(text("after"), "earlier");
    // The listing was made with ls -A, so a leftover temporary file would show even if its name
    // began with a dot.
    EXPECT_EQ(text("listing"), "x.dat\n");
}

// Past the file-size limit every write of songtool's fails as on a full
// disk, with status 1 and a line that names the file, not by SIGXFSZ; the
// earlier file stays and nothing is left beside it.
TEST(Songtool, AFileSizeLimitFailsTheWriteWithALine) {
    ScratchFolder scratch;
    scratch.write("in.mid", large_fixture());
    const struct {
        std::string arguments;
        const char *output;
        const char *said; // after "songtool: "
    } cases[] = {
        {"compile '" SONGS_DIR "/form-02.score' x.dat", "x.dat", "cannot write x.dat"},
        {"import in.mid x.dat", "x.dat", "cannot write x.dat"},
        {"render '" SONGS_DIR "/form-01.dat' x.wav", "x.wav",
         SONGS_DIR "/form-01.dat: the player did not play the song to its end (exit status 1)\n"},
    };
    for (const auto &c : cases) {
        scratch.write(c.output, "earlier");
        const std::string command = "cd '" + scratch.folder() + "' && ulimit -f 2 && '" +
                                    SONGTOOL_PATH + "' " + c.arguments +
                                    " >/dev/null 2>err; echo $? >status";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(read_text_file(scratch.path("status")), "1\n") << c.arguments;
        const std::string err = read_text_file(scratch.path("err"));
        EXPECT_NE(err.find("File too large"), std::string::npos) << err;
        EXPECT_EQ(err.find(".tmp"), std::string::npos) << err; // the output by its own name
        EXPECT_NE(err.find(std::string("songtool: ") + c.said), std::string::npos) << err;
        EXPECT_EQ(read_text_file(scratch.path(c.output)), "earlier");
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"err", "in.mid", "status", c.output}));
        std::remove(scratch.path(c.output).c_str());
    }
}

// A song whose one wait lasts hours: refused before the player starts
// unless the limit allows it, and nothing is written.
TEST(Songtool, ExportRefusesASongLongerThanTheLimit) {
    // A note, then 0x0FFFFFFF ticks at 96 a half second (about 389 hours),
    // or 96 * 2 * 3600 ticks (an hour).
    auto song_waiting = [](std::vector<uint8_t> wait) {
        // Melodic mode's FM event makes it a song, not a MIDI file to import.
        std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                                      0x00, 0xFF, 0x7F, 0x06, 0x00, 0x00, 0x3F,
                                      0x00, 0x02, 0x00, 0x00, 0x90, 60,   100};
        track.insert(track.end(), wait.begin(), wait.end());
        track.insert(track.end(), {0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
        std::vector<uint8_t> file = {
            'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 1, 0,
            1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(track.size())};
        file.insert(file.end(), track.begin(), track.end());
        return file;
    };
    std::string days = scratch_path("days.dat"), hour = scratch_path("hour.dat");
    songtool::write_file(days, song_waiting({0xFF, 0xFF, 0xFF, 0x7F}));
    songtool::write_file(hour, song_waiting({0xAA, 0x98, 0x00})); // 691200
    struct Refusal {
        std::vector<std::string> arguments;
        std::string said;
    };
    const std::string half_an_hour = "the song lasts longer than the 30:00.0 allowed";
    for (const Refusal &r :
         {Refusal{{"render", days, scratch_path("days.wav")},
                  "the song lasts longer than the 24:00:00.0 allowed"},
          Refusal{{"vgm", hour, scratch_path("hour.vgm"), "--longest", "0.5"}, half_an_hour},
          Refusal{{"render", hour, scratch_path("hour.flac"), "--longest", "0.5"}, half_an_hour},
          Refusal{{"info", hour, "--longest", "0.5"}, half_an_hour}}) {
        ProgramResult result = run_program(SONGTOOL_PATH, r.arguments);
        EXPECT_EQ(result.status, 1) << r.arguments[0];
        EXPECT_NE(result.err.find(r.said), std::string::npos) << result.err;
        if (r.arguments[0] != "info") {
            EXPECT_FALSE(std::ifstream(r.arguments[2]).good()) << r.arguments[2];
        } else {
            // The description too plays the song no longer than allowed.
            EXPECT_NE(result.out.find("duration: 30:00.0"), std::string::npos) << result.out;
            EXPECT_NE(result.out.find("still playing when stopped there"), std::string::npos);
        }
    }
}

// On a terminal an export first says how long the song lasts, then how far
// it has got.
TEST(Songtool, ExportOnATerminalShowsTheSongsLengthFirst) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    std::string song = scratch_path("two-seconds.dat");
    // A note at once and its release two seconds later (96 ticks a half second).
    // (Melodic mode's FM event makes it a song, not a MIDI file to import.)
    songtool::write_file(song,
                         {'M', 'T',  'h',  'd', 0,    0,    0,    6,    0,    1, 0,    1,    0,
                          96,  'M',  'T',  'r', 'k',  0,    0,    0,    30,   0, 0xFF, 0x7F, 6,
                          0,   0,    0x3F, 0,   2,    0,    0,    0xFF, 0x51, 3, 7,    0xA1, 0x20,
                          0,   0x90, 60,   100, 0x83, 0x00, 0x80, 60,   0,    0, 0xFF, 0x2F, 0});
    TmuxSession session;
    session.start(scratch_path(""),
                  "'" SONGTOOL_PATH "' render two-seconds.dat out.wav; exec sleep 60");
    ASSERT_TRUE(eventually([&] { return session.row(2).find(" of 0:02.0") != std::string::npos; }))
        << session.screen();
    EXPECT_EQ(session.row(1), "two-seconds.dat lasts 0:02.0");
}

// A MIDI file is named as given, not by the song converted from it.
TEST(Songtool, ExportOfAMidiFileNamesItInItsProgress) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    songtool::write_file(scratch_path("chords.mid"), chords_fixture());
    TmuxSession midi;
    midi.start(scratch_path(""), "'" SONGTOOL_PATH "' render chords.mid out.wav; exec sleep 60");
    ASSERT_TRUE(eventually([&] { return midi.screen().find("%") != std::string::npos; }))
        << midi.screen();
    EXPECT_NE(midi.screen().find("\nchords.mid lasts "), std::string::npos) << midi.screen();
}

} // namespace
