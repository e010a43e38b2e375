// The player's entry: the FM card first, then the argument, then the song.
// Every end here comes before the timer is taken over.
#include "fm/fm.h"
#include "player/player.h"

namespace {

constexpr uint16_t card_port = 0x388;

} // namespace

int main(int argc, char **argv) {
    // The chip is initialised whether or not a card answers.
    if (!fm_detect_and_init(card_port)) {
        write_stdout("\nAdlib board not found!");
        dos_exit(1);
    }
    if (argc < 2) {
        write_stderr("                                  \n");
        dos_exit(1);
    }
    // Only the first argument is used.
    SongImage image = load_song_file(argv[1]);
    if (image.bytes == 0) {
        write_stdout("Can't read file.\n");
        dos_exit(0);
    }
    playback_phase(image);
}
