// SPDX-License-Identifier: MIT
// The songmenu program: its screen and its keys; as arguments it takes only
// its options (how to use it, its version).
#include "menu/menu.h"
#include "platform/program_options.h"

int main(int argc, char **argv) {
    if (argc < 2) dos_exit(songmenu_main());
    switch (program_option(argv[1])) {
    case ProgramOption::help:
        write_stdout(menu_usage());
        dos_exit(0);
    case ProgramOption::version:
        write_stdout(menu_version());
        dos_exit(0);
    case ProgramOption::unknown:
        report_unknown_option("songmenu", argv[1], menu_usage());
        break;
    case ProgramOption::none:
        write_stderr("songmenu: unexpected argument ");
        write_stderr(argv[1]);
        write_stderr("\n");
        write_stderr(menu_usage());
        break;
    }
    dos_exit(usage_error_status);
}
