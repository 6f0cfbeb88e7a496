#include "platform/termination.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace klvd {

namespace {

// SIGPIPE too: a closed output (standard output into `head`, a --csv pipe)
// ends the run as a terminate signal does, port and lock given back.
constexpr std::array<int, 5> kTerminateSignals = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGPIPE};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Signal handlers reach nothing but globals; the signals belong to the
// whole process, so this state does too.
int gWakePipe[2] = {-1, -1};
volatile sig_atomic_t gSignal = 0;  // the first terminate signal, 0 before one
// Set on the main thread, read by the handlers: lock-free atomics, so a
// handler never sees half a pointer nor one the compiler kept in a register.
std::atomic<SignalSafeAction> gSaveAction{nullptr};
std::atomic<SignalSafeAction> gRestoreAction{nullptr};
static_assert(std::atomic<SignalSafeAction>::is_always_lock_free,
              "the handlers need lock-free action pointers");

// Main thread only: the exit steps, oldest first, and whether the orderly
// exit has begun.
std::vector<std::function<void()>*> gExitSteps;
bool gActing = false;

// The open devices. A slot is free (0), being filled or given back (1), or
// holds a device (2); the state changes by compare-and-swap, so a reader
// thread and a handler never work on one slot at once.
struct DeviceSlot {
  std::atomic<int> state{0};
  int fd = -1;
  char lockFile[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handlers need lock-free slots");
constexpr int kFree = 0, kBusy = 1, kHeld = 2;
std::array<DeviceSlot, 8> gDevices;

// Whether the lock file holds this process's number (as the tty link writes
// it: ten columns, right-aligned). Async-signal-safe, and never waits:
// something else put under the name (a FIFO) is not read.
bool LockNamesThisProcess(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return false;
  }
  char text[32];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  long pid = 0;
  bool digits = false;
  for (ssize_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      pid = pid * 10 + (c - '0');
      digits = true;
    } else if (digits || (c != ' ' && c != '\t')) {
      break;
    }
  }
  return digits && pid == static_cast<long>(getpid());
}

void RestoreTerminal() {
  if (SignalSafeAction restore = gRestoreAction.load()) restore();
}

// The handlers' own way out: nothing that allocates, locks or needs the
// main thread.
[[noreturn]] void ExitFromHandler(int sig) {
  if (SignalSafeAction save = gSaveAction.load()) save();
  GiveBackDevices();
  RestoreTerminal();
  _exit(128 + sig);
}

void OnTerminateSignal(int sig) {
  int saved = errno;
  // A second signal means the orderly exit is not wanted to wait; but a
  // hang-up comes twice (from the kernel and from the shell that loses its
  // terminal, and the terminal's reader raises one), so SIGHUP after SIGHUP
  // leaves it to the alarm. A closed output raises SIGPIPE at every write
  // to it, the orderly exit's own writes too: never a reason to hurry.
  if (gSignal != 0 && sig != SIGPIPE && !(sig == SIGHUP && gSignal == SIGHUP))
    ExitFromHandler(gSignal);
  if (gSignal != 0) {
    errno = saved;
    return;
  }
  gSignal = sig;
  char byte = 't';
  [[maybe_unused]] ssize_t n = write(gWakePipe[1], &byte, 1);
  alarm(kTerminateGraceSeconds);
  errno = saved;
}

void OnAlarm(int) {
  if (gSignal != 0) ExitFromHandler(gSignal);
}

void OnCrashSignal(int sig) {
  GiveBackDevices();
  RestoreTerminal();
  // Installed with SA_RESETHAND: the default action (core dump) follows.
  raise(sig);
}

void DrainWakePipe() {
  char bytes[16];
  while (read(gWakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

void RunExitSteps() {
  // A step may end other steps (their destructors take them out), so the
  // newest remaining one is looked up afresh each time.
  while (!gExitSteps.empty()) {
    std::function<void()>* step = gExitSteps.back();
    gExitSteps.pop_back();
    try {
      (*step)();
    } catch (...) {
      // The process ends regardless; the remaining steps still matter.
    }
  }
}

}  // namespace

std::string InstallTermination() {
  if (gWakePipe[0] >= 0) return "";
  if (pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    gWakePipe[0] = gWakePipe[1] = -1;
    return std::string("signals are not watched (pipe2: ") + std::strerror(error) +
           "): a terminate signal ends the program without giving the port and the terminal "
           "back";
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // The terminate handlers and the alarm never interrupt one another.
  for (int sig : kTerminateSignals) sigaddset(&action.sa_mask, sig);
  sigaddset(&action.sa_mask, SIGALRM);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnTerminateSignal;
  for (int sig : kTerminateSignals) sigaction(sig, &action, nullptr);
  action.sa_handler = OnAlarm;
  sigaction(SIGALRM, &action, nullptr);

  struct sigaction crash {};
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND | SA_NODEFER;
  crash.sa_handler = OnCrashSignal;
  for (int sig : kCrashSignals) sigaction(sig, &crash, nullptr);
  return "";
}

int TerminationWakeFd() { return gWakePipe[0]; }

void ActOnTerminateSignal() {
  const int sig = gSignal;
  if (sig == 0 || gActing) return;
  gActing = true;
  // An exit step that waits must not find the wake-up still there.
  DrainWakePipe();
  if (SignalSafeAction save = gSaveAction.load()) save();
  RunExitSteps();
  GiveBackDevices();
  RestoreTerminal();
  std::fflush(nullptr);
  _exit(128 + sig);
}

void SetSaveActionOnTerminate(SignalSafeAction action) { gSaveAction.store(action); }

void SetTerminalRestoreAction(SignalSafeAction action) { gRestoreAction.store(action); }

ExitStep::ExitStep(std::function<void()> step) : step_(std::move(step)) {
  gExitSteps.push_back(&step_);
}

ExitStep::~ExitStep() {
  gExitSteps.erase(std::remove(gExitSteps.begin(), gExitSteps.end(), &step_), gExitSteps.end());
}

bool RememberDevice(int fd, const std::string& lockFile) {
  if (fd < 0 || lockFile.size() >= sizeof DeviceSlot::lockFile) return false;
  for (DeviceSlot& slot : gDevices) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
    slot.fd = fd;
    std::memcpy(slot.lockFile, lockFile.c_str(), lockFile.size() + 1);
    slot.state.store(kHeld);
    return true;
  }
  return false;
}

void ForgetDevice(int fd) {
  for (DeviceSlot& slot : gDevices) {
    if (slot.state.load() != kHeld || slot.fd != fd) continue;
    int expected = kHeld;
    if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
    slot.fd = -1;
    slot.lockFile[0] = '\0';
    slot.state.store(kFree);
  }
}

void GiveBackDevices() {
  int saved = errno;
  for (DeviceSlot& slot : gDevices) {
    int expected = kHeld;
    if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
    if (slot.lockFile[0] != '\0' && LockNamesThisProcess(slot.lockFile)) unlink(slot.lockFile);
    // A pseudo-terminal keeps its exclusive mode after the close while its
    // other side is open.
    ioctl(slot.fd, TIOCNXCL);
    close(slot.fd);
    slot.fd = -1;
    slot.lockFile[0] = '\0';
    slot.state.store(kFree);
  }
  errno = saved;
}

TerminateSignalsBlocked::TerminateSignalsBlocked() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : kTerminateSignals) sigaddset(&blocked, sig);
  sigaddset(&blocked, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &blocked, &saved_);
}

TerminateSignalsBlocked::~TerminateSignalsBlocked() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace klvd
