// SPDX-License-Identifier: MIT
#include "host_wait.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "terminal.h"
#include "wall_clock.h"

namespace pc {

namespace {

// A terminal that has hung up stays readable for ever: it is no longer
// waited on.
bool terminal_hung_up = false;

} // namespace

void host_wait(uint64_t ns, int device_wake) {
    uint64_t key_due_ms = terminal_key_due_ms();
    if (key_due_ms != no_key_due) {
        uint64_t now = wall_clock_ns(), due = key_due_ms * 1000000u;
        ns = std::min(ns, due > now ? due - now : 0);
    }
    pollfd fds[2];
    nfds_t count = 0;
    int terminal = terminal_hung_up ? -1 : terminal_wait_fd();
    if (terminal >= 0) fds[count++] = {terminal, POLLIN, 0};
    if (device_wake >= 0) fds[count++] = {device_wake, POLLIN, 0};
    timespec timeout{static_cast<time_t>(ns / 1000000000u), static_cast<long>(ns % 1000000000u)};
    if (ppoll(fds, count, &timeout, nullptr) <= 0) return;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].fd == terminal && (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)))
            terminal_hung_up = true;
        if (fds[i].fd == device_wake && (fds[i].revents & POLLIN)) {
            uint64_t wakes;
            (void)!read(device_wake, &wakes, sizeof wakes);
        }
    }
}

} // namespace pc
