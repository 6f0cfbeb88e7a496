// What gives an open terminal back when the process ends without its
// destructor (a terminate or crash signal, std::exit), and the resize and
// continue signals it listens to.
//
// Signal handlers can reach nothing but globals, and there is only ever one
// terminal open: the restore is prepared whole before it is armed, so a
// handler only writes bytes and calls tcsetattr (both async-signal-safe).
// It is the termination unit's terminal action.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace klvd {

// Whether a terminal has armed the restore (it is open and not given back).
bool TerminalRestoreArmed();

// Arms the restore of the terminal on `fd`: write `reset` (cut to what the
// handler's buffer holds), then set the modes back to `saved`.
void ArmTerminalRestore(int fd, const std::string& reset, const termios& saved);
// The terminal closes: its saved modes are set back, without the reset
// strings, and the restore is disarmed. Nothing when it is not armed.
void ReleaseTerminalRestore();
// While the terminal is given back for a while (a shell runs on it), a
// signal leaves it alone; resuming arms the same restore again.
void PauseTerminalRestore();
void ResumeTerminalRestore();

// The handlers a terminal replaced, to put back when it closes.
struct TerminalSignalActions {
  struct sigaction resize {};
  struct sigaction resumed {};
};

// Installs the termination handlers with the terminal restore as their
// terminal action (and at std::exit), and handlers for SIGWINCH and SIGCONT
// that write a byte to `resizeWakeFd`. Before ncurses starts, which then
// leaves these signals alone.
void InstallTerminalSignals(int resizeWakeFd, TerminalSignalActions& previous);
// Puts back what InstallTerminalSignals replaced; the restore is no longer
// the termination unit's terminal action.
void RemoveTerminalSignals(const TerminalSignalActions& previous);

// True, once, after the process continued from a stop: ncurses repaints the
// screen from its own copy then, which holds none of the cells.
bool TakeContinued();

}  // namespace klvd
