// SPDX-License-Identifier: MIT
// How to use the player on this machine: the emulated PC's card sends the
// sound where TUNBOX_OUTPUT says.
#include "platform/platform.h"

const char *player_usage() {
    return "usage: tunbox SONGFILE\n"
           "       tunbox --help | --version\n"
           "\n"
           "Plays a song file (a Standard MIDI File with FM instruments, such as\n"
           "form-01.dat) on the FM card of the emulated PC, to the song's end.\n"
           "\n"
           "While it plays:\n"
           "  Escape     stops the song\n"
           "  S          switches the sound off and on\n"
           "\n"
           "TUNBOX_OUTPUT chooses where the sound goes, a comma-separated list of:\n"
           "  sound      the sound device (the default)\n"
           "  wav:FILE   a WAV file, 49,716 samples a second, mono\n"
           "  flac:FILE  a FLAC file, the same\n"
           "  vgm:FILE   a VGM capture of every register write with its time\n"
           "  wav-stream:FD  a WAV stream, as wav:FILE, to the open descriptor FD\n"
           "             (a pipe), its sizes left open\n"
           "  none       nothing\n"
           "  raw        the chip's own output in the sound, without the card's\n"
           "             high-pass of 5 Hz that takes away its steady offset\n"
           "Without sound among them the song plays as fast as the machine allows.\n"
           "\n"
           "The player's own texts go to standard output; see tunbox(1).\n";
}

const char *player_version() { return "tunbox " TUNBOX_VERSION "\n"; }

const char *menu_usage() {
    return "usage: songmenu\n"
           "       songmenu --help | --version\n"
           "\n"
           "Shows a menu of thirteen tunes on this terminal and plays the one whose\n"
           "letter is typed with tunbox; S shows the credits and ends. See songmenu(1).\n";
}

const char *menu_version() { return "songmenu " TUNBOX_VERSION "\n"; }
