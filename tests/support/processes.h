// SPDX-License-Identifier: MIT
// The host's processes as /proc shows them: a process's state, and the
// processes of a process group, for tests of what a program leaves behind
// and of job control.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/tmux_session.h"

struct ProcessInfo {
    pid_t pid = 0;
    std::string name;
    char state = 0; // 'T' stopped, 'S' or 'R' running, 'Z' ended and not yet reaped
    pid_t group = 0;
};

// What /proc says of `pid`; a state of 0 when there is no such process.
inline ProcessInfo process_info(pid_t pid) {
    ProcessInfo info;
    std::string stat = read_text_file("/proc/" + std::to_string(pid) + "/stat");
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return info;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    long parent = 0, group = 0;
    fields >> state >> parent >> group;
    info.pid = pid;
    info.name = stat.substr(open + 1, close - open - 1);
    info.state = state.empty() ? 0 : state[0];
    info.group = static_cast<pid_t>(group);
    return info;
}

inline char process_state(pid_t pid) { return process_info(pid).state; }

// The processes of a process group that have not ended.
inline std::vector<ProcessInfo> processes_in_group(pid_t group) {
    std::vector<ProcessInfo> found;
    DIR *proc = opendir("/proc");
    if (!proc) return found;
    while (dirent *entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(atol(entry->d_name));
        if (pid <= 0) continue;
        ProcessInfo info = process_info(pid);
        if (info.group == group && info.state != 0 && info.state != 'Z') found.push_back(info);
    }
    closedir(proc);
    return found;
}

// Whether a process of that name is among them.
inline bool has_process(const std::vector<ProcessInfo> &processes, const std::string &name) {
    for (const ProcessInfo &process : processes)
        if (process.name == name) return true;
    return false;
}
