// SPDX-License-Identifier: MIT
// The menu's child program as a job of its own, as a shell with job
// control runs it: a process group of its own, which gets the terminal's
// foreground while it runs (when the menu has it), so that the keyboard's
// signals (Ctrl-C, Ctrl-\, Ctrl-Z) reach the child alone. The menu's
// requests to end are passed on to the job (host_signals.h), and the menu
// waits for every process of the job, those the interpreter left behind
// included when they run the command's program, before it goes on or ends. When the job is stopped
// (Ctrl-Z) the menu stops too, so that the shell above it gets the terminal; when the menu is
// continued, the job gets the terminal again (if the menu is in the foreground) and goes on. A menu
// brought to the foreground without a continuation (a shell's fg of a job that runs in the
// background) hands the foreground on to the job at its next look.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>

namespace pc {

// Before the start: the child is to make a process group of its own, and
// to take the terminal's foreground when the menu has it.
void child_job_prepare(posix_spawnattr_t &attributes, posix_spawn_file_actions_t &actions);
// The child (the interpreter) has started with this process id, its job's
// number, to run the command whose program is named `program`.
void child_job_started(pid_t child, const std::string &program);
// Reaps what of the job has ended, relays a stop, takes the menu's
// continuation to the job; waits for the next change when `block`. Whether
// the job is over: its interpreter has ended, and no process of the job
// runs the command's program (a player that the interpreter left running
// is waited for; anything else it left is not).
bool child_job_ended(bool block);
// A look every so often while the job runs: the terminal's foreground,
// when the menu has it, goes to the job.
void child_job_look();
// After the job, or after a start that failed: the terminal's foreground
// is the menu's again.
void child_job_finished();

} // namespace pc
