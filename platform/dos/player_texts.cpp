// SPDX-License-Identifier: MIT
// How to use the player under DOS: the card at port 388h plays the sound.
#include "platform/platform.h"

const char *player_usage() {
    return "usage: TUNBOX SONGFILE\r\n"
           "       TUNBOX --help | --version\r\n"
           "\r\n"
           "Plays a song file (a Standard MIDI File with FM instruments, such as\r\n"
           "FORM-01.DAT) on the FM card at port 388h, to the song's end.\r\n"
           "\r\n"
           "While it plays:\r\n"
           "  Escape     stops the song\r\n"
           "  S          switches the sound off and on\r\n";
}

const char *player_version() { return "TUNBOX " TUNBOX_VERSION "\r\n"; }

const char *menu_usage() {
    return "usage: SONGMENU\r\n"
           "       SONGMENU --help | --version\r\n";
}

const char *menu_version() { return "SONGMENU " TUNBOX_VERSION "\r\n"; }
