/*
 * Keeps one global record of how to give the terminal back, which normal code fills and signal
 * handlers or process exit consume. Arming copies the reset string and saved modes into fixed
 * storage; whichever path restores first clears the flag, so a later one finds nothing to do.
 * Resize and continue signals take a separate route: they write a byte to a wake descriptor, and a
 * continue also leaves a flag to collect.
 */
#include "platform/terminal_restore.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/termination.h"

namespace klvd {

namespace {

struct RestoreState {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  std::array<char, 512> reset{};
  std::size_t resetLength = 0;
  termios saved{};
};
RestoreState gRestore;
volatile sig_atomic_t gResizeWriteFd = -1;
volatile sig_atomic_t gContinued = 0;

void RestoreNow() {
  if (!gRestore.active) return;
  // Cleared before the writes, so a crash signal arriving midway, or the exit hook afterwards,
  // does not start the restore again.
  gRestore.active = 0;
  std::size_t done = 0;
  while (done < gRestore.resetLength) {
    ssize_t n = write(gRestore.fd, gRestore.reset.data() + done, gRestore.resetLength - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  tcsetattr(gRestore.fd, TCSANOW, &gRestore.saved);
}

void OnResizeSignal(int) {
  // The handler may interrupt code about to read errno, which write can change.
  int saved = errno;
  int fd = gResizeWriteFd;
  if (fd >= 0) {
    char byte = 'r';
    [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
  }
  errno = saved;
}

void OnContinueSignal(int sig) {
  // Set before the wake byte, so whoever that byte wakes already finds the flag.
  gContinued = 1;
  OnResizeSignal(sig);
}

void RestoreAtExit() { RestoreNow(); }

}  // namespace

bool TerminalRestoreArmed() { return gRestore.active != 0; }

void ArmTerminalRestore(int fd, const std::string& reset, const termios& saved) {
  // A reset of 600 bytes would be cut to the first 512.
  const std::size_t length =
      reset.size() < gRestore.reset.size() ? reset.size() : gRestore.reset.size();
  std::memcpy(gRestore.reset.data(), reset.data(), length);
  gRestore.resetLength = length;
  gRestore.fd = fd;
  gRestore.saved = saved;
  // Raised last, once the descriptor, bytes and modes are in place for a handler.
  gRestore.active = 1;
}

void ReleaseTerminalRestore() {
  if (!gRestore.active) return;
  gRestore.active = 0;
  tcsetattr(gRestore.fd, TCSANOW, &gRestore.saved);
}

void PauseTerminalRestore() { gRestore.active = 0; }

void ResumeTerminalRestore() { gRestore.active = 1; }

void InstallTerminalSignals(int resizeWakeFd, TerminalSignalActions& previous) {
  // Installed already at the program's start, which says so when it cannot
  // be; here it only stands for a terminal opened without that start.
  static_cast<void>(InstallTermination());
  SetTerminalRestoreAction(RestoreNow);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  gResizeWriteFd = resizeWakeFd;
  action.sa_handler = OnResizeSignal;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previous.resize);
  action.sa_handler = OnContinueSignal;
  sigaction(SIGCONT, &action, &previous.resumed);
  // An atexit registration cannot be withdrawn, so one serves every later terminal.
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreAtExit);
    atExitRegistered = true;
  }
}

void RemoveTerminalSignals(const TerminalSignalActions& previous) {
  SetTerminalRestoreAction(nullptr);
  sigaction(SIGWINCH, &previous.resize, nullptr);
  sigaction(SIGCONT, &previous.resumed, nullptr);
  gResizeWriteFd = -1;
}

bool TakeContinued() {
  if (!gContinued) return false;
  // Several continues before this call count as one.
  gContinued = 0;
  return true;
}

}  // namespace klvd
