// The command interpreter: DOS runs the program named by COMSPEC with the
// command tail "/C", a space and the command. Here that program gets "/C"
// and the command as its two arguments; without COMSPEC the host's own
// interpreter runs it as /bin/sh -c. DOS looks for a program in the current
// directory first; here the child's PATH starts with the folder of the
// running program, so that the player beside the menu is found. The child
// gets the terminal in its normal mode and the menu's environment; the menu
// waits for it as a shell would, deaf to the keyboard's interrupt and quit
// signals meanwhile.
#include "command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "emulated_pc.h"
#include "host_signals.h"
#include "platform/platform.h"
#include "program_folder.h"
#include "screen.h"
#include "terminal.h"

extern char **environ;

namespace pc {

namespace {

// DOS takes a command tail of at most 127 bytes: "/C", a space, the
// command and its carriage return leave 124 characters for the command.
constexpr size_t longest_command = 124;

int fail_next_start = 0;

std::string default_search_path() {
    size_t size = confstr(_CS_PATH, nullptr, 0);
    if (size == 0) return "/usr/bin:/bin";
    std::string path(size, '\0');
    confstr(_CS_PATH, path.data(), size);
    path.resize(size - 1);
    return path;
}

// The menu's environment with the program's folder in front of PATH.
std::vector<std::string> child_environment() {
    std::vector<std::string> variables;
    std::string search = default_search_path();
    for (char **at = environ; *at; ++at) {
        if (strncmp(*at, "PATH=", 5) == 0)
            search = *at + 5;
        else
            variables.emplace_back(*at);
    }
    std::string folder = program_folder();
    if (!folder.empty()) search = search.empty() ? folder : folder + ":" + search;
    variables.push_back("PATH=" + search);
    return variables;
}

CommandResult failure_of(int error) {
    return error == ENOMEM || error == EAGAIN ? command_out_of_memory : command_refused;
}

// Starts the interpreter and waits for it; returns the host's error number
// when it could not be started, 0 when it ran.
int spawn_and_wait(const char *program, const char *const *arguments,
                   std::vector<std::string> &variables) {
    std::vector<char *> environment;
    for (std::string &variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (int error = posix_spawnattr_init(&attributes)) return error;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    signals_child_started();

    pid_t child;
    int error = posix_spawn(&child, program, nullptr, &attributes,
                            const_cast<char *const *>(arguments), environment.data());
    if (error == 0) {
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }

    signals_child_ended();
    posix_spawnattr_destroy(&attributes);
    return error;
}

} // namespace

void command_fail_next_start(int error) {
    fail_next_start = error;
}
void command_reset() {
    fail_next_start = 0;
}

} // namespace pc

CommandResult run_command(const char *command_line) {
    if (strlen(command_line) > pc::longest_command) return command_refused;
    if (pc::fail_next_start) {
        int error = pc::fail_next_start;
        pc::fail_next_start = 0;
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

    pc::screen_hand_over();
    pc::terminal_hand_over();
    int error = pc::spawn_and_wait(arguments[0], arguments, variables);
    // The screen's cursor stays where it stood before the child: a terminal
    // tells where its cursor is only when asked, and its answer would come
    // mixed with the keys. The menu places its cursor before every write.
    pc::terminal_take_back();
    pc::screen_take_back();
    return error == 0 ? command_ran : pc::failure_of(error);
}
