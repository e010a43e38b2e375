// SPDX-License-Identifier: MIT
#include "lifeline.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "wall_clock.h"

namespace pc {

namespace {

constexpr const char *lifeline_variable = "TUNBOX_MENU_LIFELINE";
// How often the child looks (10 ms): often enough for a prompt stop, seldom
// enough to cost nothing in fast mode.
constexpr uint64_t look_interval_ns = 10000000;

struct MenuSide {
    int read_end = -1;
    int write_end = -1;
};
MenuSide menu;

struct ChildSide {
    bool checked = false;
    int fd = -1; // the reading end, or -1 when the program was not started so
    bool gone = false;
    uint64_t next_look_ns = 0;
};
ChildSide child;

} // namespace

bool lifeline_hand_to_child(std::vector<std::string> &environment) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    // Only the menu holds the writing end; the child inherits the reading end.
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    menu.read_end = ends[0];
    menu.write_end = ends[1];
    environment.push_back(std::string(lifeline_variable) + "=" + std::to_string(ends[0]));
    return true;
}

void lifeline_child_started() {
    if (menu.read_end >= 0) close(menu.read_end);
    menu.read_end = -1;
}

void lifeline_child_ended() {
    lifeline_child_started();
    if (menu.write_end >= 0) close(menu.write_end);
    menu.write_end = -1;
}

bool lifeline_menu_gone() {
    if (!child.checked) {
        child.checked = true;
        const char *named = getenv(lifeline_variable);
        char *end = nullptr;
        long fd = named ? strtol(named, &end, 10) : -1;
        struct stat info;
        // Only a pipe of the menu's is taken for one.
        if (named && *end == 0 && fd >= 0 && fstat(static_cast<int>(fd), &info) == 0 &&
            S_ISFIFO(info.st_mode)) {
            child.fd = static_cast<int>(fd);
            fcntl(child.fd, F_SETFD, FD_CLOEXEC);
        }
    }
    if (child.fd < 0 || child.gone) return child.gone;
    uint64_t now = wall_clock_ns();
    if (now < child.next_look_ns) return false;
    child.next_look_ns = now + look_interval_ns;
    pollfd end{child.fd, POLLIN, 0};
    // The menu writes nothing: the pipe becomes readable (at its end) or
    // hangs up only when the menu has gone.
    child.gone = poll(&end, 1, 0) > 0 && (end.revents & (POLLHUP | POLLIN | POLLERR));
    return child.gone;
}

} // namespace pc
