// The process's signals, and everything given back when one ends it.
//
// Terminate signals (SIGHUP, SIGTERM, SIGINT, SIGQUIT, and SIGPIPE: an
// output closed by its reader, whose writes fail with EPIPE meanwhile) end
// the program in order on the main thread. The handler only records the
// signal, wakes the main thread through a pipe that RealClock::WaitUntil
// watches (every wait of the program goes through it) and arms a two-second
// alarm. At its next wait the main thread (ActOnTerminateSignal):
//   1. calls the save action (the editor's rescue file, from an editor no
//      change is halfway through),
//   2. runs the exit steps, newest first, as destructors would (the shell
//      abandons a half-sent line at the drive and closes the port, the log
//      writes out what it holds),
//   3. gives back every serial device still registered (GiveBackDevices),
//   4. calls the terminal's restore action,
//   5. ends the process with 128 + signal (141 for a closed output).
// When the process has not ended by the alarm (the main thread is stuck) or
// a second terminate signal comes (other than a second SIGHUP: a hang-up
// arrives from the kernel and from the shell at once; and other than
// SIGPIPE, which every further write to the closed output raises), the
// handler itself does 1, 3 and 4 with async-signal-safe calls only, then
// _exit(128 + signal).
//
// Crash signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) give the devices
// back and restore the terminal, then take their default action.
//
// Threads: the handlers must run on the main thread, so every other thread
// of the program blocks the terminate signals and SIGALRM
// (TerminateSignalsBlocked around its creation). Install, the actions, the
// exit steps and ActOnTerminateSignal are for the main thread;
// RememberDevice and ForgetDevice may be called from any thread.
#pragma once

#include <signal.h>

#include <functional>
#include <string>

namespace klvd {

// Seconds the main thread has to reach a wait after a terminate signal.
inline constexpr unsigned kTerminateGraceSeconds = 2;

// Installs the terminate, crash and alarm handlers (once; later calls do
// nothing). Before any other thread is started. Returns "" when they are
// installed, else why not (no wake-up pipe to be had: then no handler is
// installed, the signals keep their default actions, and a later call tries
// again).
[[nodiscard]] std::string InstallTermination();

// The descriptor that is readable once a terminate signal has come; -1
// before InstallTermination.
int TerminationWakeFd();

// At a wait of the main thread: when a terminate signal has come, does the
// orderly exit above and does not return. Returns at once otherwise, and
// when called again from inside an exit step.
void ActOnTerminateSignal();

// An action the handlers may call: async-signal-safe calls only.
using SignalSafeAction = void (*)();

// What saves the user's work (step 1), null for nothing. Called on the main
// thread at the safe point, and from the handler when that is not reached.
void SetSaveActionOnTerminate(SignalSafeAction action);
// What gives the terminal back (step 4), null for nothing; crashes call it
// too.
void SetTerminalRestoreAction(SignalSafeAction action);

// A step of the orderly exit (step 2), registered from its construction to
// its destruction. May do anything the main thread may; never called from a
// handler. An exception it throws is dropped.
class ExitStep {
 public:
  explicit ExitStep(std::function<void()> step);
  ~ExitStep();
  ExitStep(const ExitStep&) = delete;
  ExitStep& operator=(const ExitStep&) = delete;

 private:
  std::function<void()> step_;
};

// Notes an open serial device so a signal can give it back: `fd` and the
// UUCP lock file it holds ("" for none). False when the table is full or the
// path too long (the device is then only given back by its own close).
bool RememberDevice(int fd, const std::string& lockFile);
// Takes the device of `fd` out of the table; after its lock file is
// removed (a signal until then still removes it).
void ForgetDevice(int fd);
// For every remembered device: its lock file removed while it names this
// process, TIOCNXCL, close. Async-signal-safe; the table is empty after.
void GiveBackDevices();

// Blocks the terminate signals and SIGALRM in the calling thread while it
// exists; a thread started meanwhile keeps them blocked for its life.
class TerminateSignalsBlocked {
 public:
  TerminateSignalsBlocked();
  ~TerminateSignalsBlocked();
  TerminateSignalsBlocked(const TerminateSignalsBlocked&) = delete;
  TerminateSignalsBlocked& operator=(const TerminateSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace klvd
