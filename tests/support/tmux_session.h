// SPDX-License-Identifier: MIT
// A program in a real terminal: a tmux server of its own with one 80x25
// session, its screen as text, keys typed into it, the settings of its
// terminal, and bounded waits for what a test expects to happen.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"

// The whole of a file as text; empty when it cannot be read.
inline std::string read_text_file(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Polls `condition` every 10 ms for at most `limit`.
inline bool eventually(const std::function<bool()> &condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class TmuxSession {
  public:
    static bool available() { return !program_output({"sh", "-c", "command -v tmux"}).empty(); }

    TmuxSession() : socket_("tests-" + std::to_string(getpid())) {}
    ~TmuxSession() {
        if (!started_) return;
        tmux({"kill-server"});
        // The server leaves its socket behind.
        const char *folder = getenv("TMUX_TMPDIR");
        std::string path = std::string(folder ? folder : "/tmp") + "/tmux-" +
                           std::to_string(getuid()) + "/" + socket_;
        unlink(path.c_str());
    }
    TmuxSession(const TmuxSession &) = delete;
    TmuxSession &operator=(const TmuxSession &) = delete;

    // Starts `command` through the shell in a terminal of 80x25 (or the
    // size given) in `folder`.
    void start(const std::string &folder, const std::string &command, int columns = 80,
               int rows = 25) {
        tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-c",
              folder, command});
    }

    // Any tmux command on the session's server (a "new-session" starts one
    // more session there).
    std::string tmux(std::vector<std::string> arguments) const {
        if (!arguments.empty() && arguments[0] == "new-session") started_ = true;
        arguments.insert(arguments.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
        return program_output(arguments);
    }

    // Keys by tmux's names (Escape, C-c, a...), several apart by spaces.
    void keys(const std::string &names) const {
        std::vector<std::string> arguments = {"send-keys"};
        std::istringstream words(names);
        for (std::string name; words >> name;)
            arguments.push_back(name);
        tmux(arguments);
    }

    // A line typed at the terminal as it is, then Enter.
    void type(const std::string &line) const {
        tmux({"send-keys", "-l", line});
        tmux({"send-keys", "Enter"});
    }

    std::string screen() const { return tmux({"capture-pane", "-p"}); }

    // A row of the screen (1-based) as tmux shows it, trailing blanks left off.
    std::string row(int number) const {
        std::istringstream lines(screen());
        std::string line;
        for (int i = 0; i < number && std::getline(lines, line);)
            ++i;
        return line;
    }

    // The settings of the session's terminal as `stty -g` gives them.
    std::string terminal_settings() const {
        std::string tty = tmux({"display-message", "-p", "#{pane_tty}"});
        while (!tty.empty() && tty.back() == '\n')
            tty.pop_back();
        std::string settings = program_output({"stty", "-g", "-F", tty});
        while (!settings.empty() && settings.back() == '\n')
            settings.pop_back();
        return settings;
    }

  private:
    std::string socket_;
    mutable bool started_ = false;
};
