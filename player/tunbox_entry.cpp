// The player's entry: the FM card first, then the argument, then the song.
#include "fm/fm.h"
#include "player/player.h"

namespace {

constexpr uint16_t card_port = 0x388;

} // namespace

int main(int argc, char **argv) {
    if (!fm_detect_and_init(card_port)) {
        write_stdout("\nAdlib board not found!");
        dos_exit(1);
    }
    if (argc < 2) {
        write_stderr("                                  \n");
        dos_exit(1);
    }
    (void)argv;
    dos_exit(0);
}
