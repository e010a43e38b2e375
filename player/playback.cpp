// The playback phase. Playing the song comes with the sequencer and the
// playback control; until then the phase ends the program at once, with
// status 0, so that the entry runs through to a loaded song.
#include "player/player.h"

void playback_phase(SongImage image) {
    (void)image;
    dos_exit(0);
}
