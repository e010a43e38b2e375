// SPDX-License-Identifier: MIT
// The host's signals, handled in one place for the whole emulated PC.
//
// A signal whose default action ends the program first puts the host in
// order, by the steps that the parts of the machine have asked for (the
// terminal back in its normal mode, its colours reset), then takes its
// default course. Two kinds only
// leave a note that the program reads when it is ready: the break (Ctrl-C,
// and the request to end from outside, SIGTERM and SIGHUP), which the DOS
// console services hand over as an Escape key, and a change of the
// terminal's size, after which the screen draws itself again. While the
// break is watched (a song plays), the other signals that would end the
// program are noted as the break as well, and end it at its end.
#pragma once

#include <signal.h>

namespace pc {

// One step of putting the host in order before a signal ends the program.
// It runs inside the signal handler, so it makes only async-signal-safe calls.
typedef void (*RestoreStep)();

// From now on every signal whose default ends the program runs the steps
// given so far, in their order, before it does: the crash signals always,
// the others only where nobody has taken or ignored them before (a handler
// of the program's own, a parent that ignores SIGPIPE, nohup). `step` (when
// given) is added once. Safe to call again.
void signals_restore_on_end(RestoreStep step = nullptr);

// From now on the break is noted instead of ending the program (a break
// signal that the program's parent ignores stays ignored). Every other
// signal that would end it and that it can take (Ctrl-\, a broken pipe,
// SIGUSR1, SIGALRM...) is noted as the break too, and ends the program once
// it has put its files in order (signals_end_as_noted).
void signals_watch_break();
// Ends the program by the signal noted while the break was watched (or
// while a child ran), as that signal ends it by default, after the steps
// that put the host in order; returns when there was none.
void signals_end_as_noted();
bool signals_break_pending();
// The signal that noted the break (Ctrl-C, SIGTERM, SIGHUP), for a program
// that is to end by it rather than stop as at Escape; 0 when none did.
int signals_break_signal();
// Asks the program to end as the break does, for a reason of the machine's
// own (an output that can no longer be written).
void signals_note_break();
// Takes the noted break: whether there was one.
bool signals_take_break();
// The signal (SIGINT, SIGTERM or SIGHUP) of the first break noted since
// the machine's power-on, taken or not; 0 when none came. A program that
// stopped its work for a break ends by it once its files are in order.
int signals_break_signal();

// From now on changes of the terminal's size are noted.
void signals_watch_resize();
// Takes the noted change of size: whether there was one.
bool signals_take_resize();

// Job control. From now on a stop from the keyboard (Ctrl-Z, SIGTSTP) first
// runs the steps given so far, in their order, that give the terminal back
// as it was, then stops the program; when it is continued (SIGCONT) the
// continuation is noted (and the terminal's size, which may have changed
// meanwhile), so that the program takes the terminal again and draws its
// screen anew. A stop that the program's parent had ignored stays ignored.
// `step` (when given) is added once; it must be async-signal-safe.
void signals_restore_on_stop(RestoreStep step = nullptr);
// Takes the noted continuation: whether there was one.
bool signals_take_continue();

// A child program runs as a job of its own, the process group `job`:
// every request to end that reaches the program meanwhile (SIGTERM, SIGHUP,
// SIGINT, and the other catchable signals that would end it) is passed on
// to the job and noted, so that the program ends by it once the job has
// ended (signals_end_as_noted); one that the program's parent ignores stays
// ignored. signals_child_ended puts back what the program had (nothing when
// no child started).
void signals_child_started(int job);
void signals_child_ended();

// How many times the program has been continued after a stop.
unsigned signals_continues();

// Power-on: nothing noted.
void signals_reset();

// Signals held back from the calling thread while one of these lives.
// `terminal_stops`: while the program looks whether it has the terminal's
// foreground and then uses the terminal, the terminal's stops wait. The
// shell may take the foreground between the two, as soon as another
// process of the job has stopped at a Ctrl-Z; the program's change of mode
// then goes through instead of stopping it there (SIGTTOU), a read fails
// instead (SIGTTIN), and its own stop from the keyboard (SIGTSTP) comes
// when the use is over, and gives the terminal back. Stopped midway, it
// would be stopped again at once when continued in the background, for
// good. `all`: threads started meanwhile (the sound device's) take no
// signal, so that every signal reaches the program's main thread, whose
// handlers are written for it.
class SignalsHeld {
  public:
    enum class Which { terminal_stops, all };
    explicit SignalsHeld(Which which);
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

  private:
    sigset_t before_;
};

} // namespace pc
