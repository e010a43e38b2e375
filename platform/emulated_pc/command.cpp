// SPDX-License-Identifier: MIT
// The command interpreter: DOS runs the program named by COMSPEC with the
// command tail "/C", a space and the command. Here that program gets "/C"
// and the command as its two arguments; without COMSPEC the host's own
// interpreter runs it as /bin/sh -c. DOS looks for a program in the current
// directory first; here the child's PATH starts with the folder of the
// running program, so that the player beside the menu is found. The child
// gets the terminal in its normal mode and the menu's environment, and runs
// as a job of its own (child_job.h) that learns when the menu has gone
// (lifeline.h); the menu waits for the whole job as a shell would. What the child says on standard
// error comes to the menu through a pipe and goes to the features (child_said), which show it on
// the screen below the prompt. The child runs in the working folder, where its command
// writes formset.dat, when the menu may write there, and else in the user's state folder
// (child_folder); the features' settings for the child (child_settings) tell
// it where else to look for the songs.
#include "command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device_hooks.h"
#include "emulated_pc.h"
#include "parts.h"
#include "platform/host/child_job.h"
#include "platform/host/host_signals.h"
#include "platform/host/lifeline.h"
#include "platform/host/program_folder.h"
#include "platform/host/terminal.h"
#include "platform/platform.h"
#include "screen.h"

extern char **environ;

namespace pc {

namespace {

// DOS takes a command tail of at most 127 bytes: "/C", a space, the
// command and its carriage return leave 124 characters for the command.
constexpr size_t longest_command = 124;

// How often the child's pipe is looked at while something else holds it.
constexpr int look_interval_ms = 200;

std::string default_search_path() {
    size_t size = confstr(_CS_PATH, nullptr, 0);
    if (size == 0) return "/usr/bin:/bin";
    std::string path(size, '\0');
    confstr(_CS_PATH, path.data(), size);
    path.resize(size - 1);
    return path;
}

bool names_variable(const char *setting, const char *name) {
    size_t length = strlen(name);
    return strncmp(setting, name, length) == 0 && setting[length] == '=';
}

// Whether `setting` ("NAME=VALUE") names a variable that one of `settings`
// sets or takes away.
bool replaced_by(const char *setting, const std::vector<std::string> &settings) {
    for (const std::string &own : settings)
        if (names_variable(setting, own.substr(0, own.find('=')).c_str())) return true;
    return false;
}

// The menu's environment with the program's folder in front of PATH, the
// settings of the features (the folder of the songs), and the menu's
// terminal for the player's status line.
std::vector<std::string> child_environment() {
    const std::vector<std::string> settings = device_hooks.child_settings();
    std::vector<std::string> variables;
    for (char **at = environ; *at; ++at)
        if (!names_variable(*at, "PATH") && !names_variable(*at, "TUNBOX_STATUS_TERMINAL") &&
            !replaced_by(*at, settings))
            variables.emplace_back(*at);
    variables.push_back("PATH=" + child_search_path());
    for (const std::string &setting : settings)
        if (setting.find('=') != std::string::npos) variables.push_back(setting);
    // The child's standard error comes to the menu; the player's status
    // line goes to the menu's terminal.
    if (const char *terminal = isatty(STDOUT_FILENO) ? ttyname(STDOUT_FILENO) : nullptr)
        variables.push_back(std::string("TUNBOX_STATUS_TERMINAL=") + terminal);
    return variables;
}

// Makes every missing folder of `path`; false when one cannot be made.
bool make_folders(const std::string &path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

CommandResult failure_of(int error) {
    return error == ENOMEM || error == EAGAIN ? command_out_of_memory : command_refused;
}

// Shows what comes through the pipe `said` until the child's job has ended.
// Its end is seen at once when nobody else holds the pipe (a program the
// child left running may: then the pipe is looked at a few times a second).
void show_until_ended(int said) {
    // A menu whose standard error goes to a file keeps the text there too.
    const bool to_menus_stderr = !isatty(STDERR_FILENO);
    auto show = [&](const char *text, ssize_t got) {
        device_hooks.child_said(text, static_cast<size_t>(got));
        if (to_menus_stderr) {
            ssize_t ignored = write(STDERR_FILENO, text, static_cast<size_t>(got));
            (void)ignored;
        }
    };
    bool open = true;
    char text[1024];
    for (;;) {
        if (child_job_ended(!open)) break;
        if (!open) continue;
        screen_look_while_handed_over();
        pollfd fd{said, POLLIN, 0};
        if (poll(&fd, 1, look_interval_ms) <= 0) {
            child_job_look();
            continue;
        }
        ssize_t got = read(said, text, sizeof text);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            open = false;
            continue;
        }
        show(text, got);
    }
    // What the child wrote just before its end.
    fcntl(said, F_SETFL, O_NONBLOCK);
    ssize_t got;
    while (open && (got = read(said, text, sizeof text)) > 0)
        show(text, got);
}

// The name of the program that a command runs: its first word, without
// its folder.
std::string program_of(const std::string &command) {
    size_t start = command.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    std::string word = command.substr(start, command.find(' ', start) - start);
    return word.substr(word.rfind('/') + 1);
}

// Starts the interpreter and waits for it; returns the host's error number
// when it could not be started, 0 when it ran.
int spawn_and_wait(const char *program, const char *const *arguments,
                   std::vector<std::string> &variables) {
    lifeline_hand_to_child(variables);
    std::vector<char *> environment;
    for (std::string &variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (int error = posix_spawnattr_init(&attributes)) {
        lifeline_child_ended();
        return error;
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    int said[2];
    if (pipe2(said, O_CLOEXEC) != 0) {
        int error = errno;
        posix_spawnattr_destroy(&attributes);
        lifeline_child_ended();
        return error;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, said[1], STDERR_FILENO);
    std::string folder = child_folder();
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    child_job_prepare(attributes, actions);

    pid_t child;
    int error = posix_spawn(&child, program, &actions, &attributes,
                            const_cast<char *const *>(arguments), environment.data());
    close(said[1]);
    lifeline_child_started();
    if (error == 0) {
        child_job_started(child, program_of(arguments[2]));
        show_until_ended(said[0]);
    }
    child_job_finished();
    close(said[0]);
    lifeline_child_ended();

    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error;
}

} // namespace

std::string child_search_path() {
    const char *path = getenv("PATH");
    std::string search = path ? path : default_search_path();
    std::string folder = program_folder();
    if (!folder.empty()) search = search.empty() ? folder : folder + ":" + search;
    return search;
}

std::string child_folder() {
    if (access(".", W_OK) == 0) return "";
    const char *state = getenv("XDG_STATE_HOME");
    const char *home = getenv("HOME");
    std::string base = state && *state == '/' ? state
                       : home && *home        ? std::string(home) + "/.local/state"
                                              : "";
    if (base.empty()) return "";
    std::string folder = base + "/tunbox";
    return make_folders(folder) ? folder : "";
}

void command_fail_next_start(int error) { parts.command.fail_next_start = error; }

} // namespace pc

CommandResult run_command(const char *command_line) {
    if (strlen(command_line) > pc::longest_command) return command_refused;
    if (pc::parts.command.fail_next_start) {
        int error = pc::parts.command.fail_next_start;
        pc::parts.command.fail_next_start = 0;
        return pc::failure_of(error);
    }

    // COMSPEC set to nothing is not set, as under DOS.
    const char *comspec = getenv("COMSPEC");
    const char *arguments[4] = {"/bin/sh", "-c", command_line, nullptr};
    if (comspec && *comspec) {
        arguments[0] = comspec;
        arguments[1] = "/C";
    }
    std::vector<std::string> variables = pc::child_environment();

    // What the last child said gives way to what this one says.
    pc::device_hooks.child_starting();
    pc::screen_hand_over();
    pc::terminal_hand_over();
    int error = pc::spawn_and_wait(arguments[0], arguments, variables);
    // The screen's cursor stays where it stood before the child: a terminal
    // tells where its cursor is only when asked, and its answer would come
    // mixed with the keys. The menu places its cursor before every write.
    pc::terminal_take_back();
    // A request to end that came while the child ran, and went on to it,
    // ends the menu now that the child has ended.
    pc::signals_end_as_noted();
    pc::screen_take_back();
    return error == 0 ? command_ran : pc::failure_of(error);
}
