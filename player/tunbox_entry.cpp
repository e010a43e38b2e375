// SPDX-License-Identifier: MIT
// The player's entry: the FM card first, then the argument, then the song.
// Every end here comes before the timer is taken over.
#include "fm/fm.h"
#include "platform/program_options.h"
#include "player/player.h"
#include "player/player_texts.h"

namespace {

constexpr uint16_t card_port = 0x388;
// A song file that cannot be read is a failure: the status says so to
// whoever ran the player, and standard error says why. Standard output says
// only "Can't read file.", the text that formset.dat holds.
constexpr int refused_status = 1;

void write_stderr_number(uint16_t value) {
    char digits[6];
    int at = sizeof digits - 1;
    digits[at] = 0;
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value = static_cast<uint16_t>(value / 10);
    } while (value != 0);
    write_stderr(digits + at);
}

// One line on standard error that says why the song file cannot be read:
// "tunbox: NAME: REASON".
void report_unreadable(const char *path) {
    write_stderr("tunbox: ");
    write_stderr(path);
    write_stderr(": ");
    switch (song_load_failure) {
    case song_not_opened:
        write_stderr(dos_open_error());
        break;
    case song_too_large:
        write_stderr("is larger than the player's 65535 bytes");
        break;
    case song_no_memory:
        write_stderr("there is no memory to read it into");
        break;
    case song_read_short:
        write_stderr("could not be read to its end");
        break;
    case song_track_count:
        write_stderr("has ");
        write_stderr_number(refused_track_count);
        write_stderr(" tracks; the player takes 1 to 16");
        break;
    default:
        write_stderr("is not a song file");
        break;
    }
    write_stderr("\n");
}

} // namespace

int main(int argc, char **argv) {
    // Asked how to run it, the player answers before it looks for the card,
    // so that a machine without one tells it too; so it does an option it
    // does not know.
    const ProgramOption option = argc >= 2 ? program_option(argv[1]) : ProgramOption::none;
    if (option == ProgramOption::help) {
        write_stdout(player_usage());
        dos_exit(0);
    }
    if (option == ProgramOption::version) {
        write_stdout(player_version());
        dos_exit(0);
    }
    if (option == ProgramOption::unknown) {
        report_unknown_option("tunbox", argv[1], player_usage());
        dos_exit(usage_error_status);
    }
    // The chip is initialised whether or not a card answers.
    if (!fm_detect_and_init(card_port)) {
        write_stdout(board_not_found_text);
        dos_exit(1);
    }
    // Without a song file the player says how to use it, on standard error,
    // which stays on the screen when the menu runs it.
    if (argc < 2) {
        write_stderr(player_usage());
        dos_exit(1);
    }
    // Only the first argument is used.
    SongImage image = load_song_file(argv[1]);
    if (image.bytes == 0) {
        write_stdout(cannot_read_text);
        report_unreadable(argv[1]);
        dos_exit(refused_status);
    }
    playback_phase(image);
}
