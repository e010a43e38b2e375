// SPDX-License-Identifier: MIT
// The songmenu program: no arguments, its screen and its keys.
#include "menu/menu.h"

int main() { dos_exit(songmenu_main()); }
