/*
 * Sends a listing either to the standard input of a child process or to the end of a file, behind
 * one interface. The choice is made once, when the channel is opened; after that the caller writes
 * chunks and closes. Each channel keeps its first failure in a state that later calls return, so a
 * caller may go on writing without checking at every step. The child is fed through a non-blocking
 * pipe so that each wait has a deadline, and closing that pipe is what tells it the listing is
 * complete. Closing then collects the exit status, using signals if the child overstays.
 */
#include "platform/printer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/child_process.h"
#include "platform/settings.h"

// POSIX leaves this declaration to the program; it passes our environment on to the print command.
extern char** environ;

namespace klvd {

namespace {

using SteadyClock = std::chrono::steady_clock;

double SecondsLeft(SteadyClock::time_point deadline) {
  return std::chrono::duration<double>(deadline - SteadyClock::now()).count();
}

int MillisecondsLeft(SteadyClock::time_point deadline) {
  double left = SecondsLeft(deadline);
  // Rounds up, so that a remainder under a millisecond does not become a zero time-out and a busy
  // loop: 0.0004 s left gives 0 + 1 = 1 ms.
  return left <= 0 ? 0 : static_cast<int>(left * 1000.0) + 1;
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end
// the program. It is blocked in this thread for the write, and one that
// became pending is taken before the old mask comes back.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly_, &old_);
  }
  ~SigpipeBlock() {
    // Taken only when a write reported EPIPE. The zero time-out means this never waits, and
    // without it the pending signal would be delivered as soon as the old mask returns.
    if (raised_) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipeOnly_, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;
  void Raised() { raised_ = true; }

 private:
  sigset_t pipeOnly_{};
  sigset_t old_{};
  bool raised_ = false;
};

bool IsNoRoom(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// Sleeps until the child `pid` may have ended or the deadline: on its pidfd
// where the kernel has them, else for a few milliseconds.
void WaitForChild(pid_t pid, SteadyClock::time_point deadline) {
#ifdef SYS_pidfd_open
  // A pidfd becomes readable when the process ends. A negative result, as on a kernel without the
  // call, falls through to the short sleep. Waking proves nothing by itself, so Reap asks waitpid
  // again after each wait.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd entry{pidfd, POLLIN, 0};
    ::poll(&entry, 1, MillisecondsLeft(deadline));
    ::close(pidfd);
    return;
  }
#endif
  (void)pid;
  const timespec step{0, 5'000'000};
  nanosleep(&step, nullptr);
}

}  // namespace

// ---- the print command ------------------------------------------------------

CommandPrinter::CommandPrinter(std::vector<std::string> argv, double timeoutSeconds)
    : timeout_(timeoutSeconds) {
  if (argv.empty()) {
    startError_ = ENOENT;
    state_ = PrintStatus::Fault;
    return;
  }
  int ends[2];
  // Close-on-exec keeps the write end out of the command; if it held a copy, it would never see
  // the end of its own input. The dup2 below makes a standard input without that flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    startError_ = errno;
    state_ = PrintStatus::Fault;
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions run in the child in the order added, so the pipe is copied to standard input
  // before the final step closes everything above standard error.
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The serial ports and the terminal are no business of the print command.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  posix_spawnattr_t attr;
  InitChildSpawnAttributes(attr, POSIX_SPAWN_SETPGROUP);
  // A group of its own, so that nothing meant for the program reaches it.
  posix_spawnattr_setpgroup(&attr, 0);

  // The pointers refer to the strings in argv, which live until the constructor returns; the list
  // must end with a null pointer.
  std::vector<char*> args;
  for (std::string& word : argv) args.push_back(word.data());
  args.push_back(nullptr);
  // Returns the error number itself rather than setting errno.
  const int error = posix_spawnp(&pid_, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (error != 0) {
    ::close(ends[1]);
    // Tells Close that there is no child to wait for.
    pid_ = -1;
    startError_ = error;
    state_ = PrintStatus::Fault;
    return;
  }
  // With a non-blocking end, a full pipe gives EAGAIN, and Write can wait under a deadline instead
  // of hanging. The flag belongs to this end alone, so the command's standard input still blocks
  // as usual.
  input_ = ends[1];
  ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
}

CommandPrinter::~CommandPrinter() { Close(); }

PrintStatus CommandPrinter::Write(std::string_view bytes) {
  // After a successful Close a write reports Fault, but state_ stays Ok, so a repeated Close still
  // returns the job's real result.
  if (closed_) return state_ == PrintStatus::Ok ? PrintStatus::Fault : state_;
  if (state_ != PrintStatus::Ok) return state_;
  SigpipeBlock guard;
  // The time-out runs from the last time the command took anything.
  auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                           std::chrono::duration<double>(timeout_));
  // The pipe may take just part of the data: of 100,000 bytes it might accept 65,536, leaving
  // 34,464 for the next round. Each accepted part renews the deadline, so with a 20 s time-out a
  // slow command that takes something every 19 s is never given up.
  while (!bytes.empty()) {
    const ssize_t done = ::write(input_, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(done));
      deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                          std::chrono::duration<double>(timeout_));
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Checked after a refused write, so the pipe gets one more try after the last wait. The
      // result of poll is not needed, as the next write shows whether there is room.
      if (SecondsLeft(deadline) <= 0) {
        state_ = PrintStatus::TimedOut;
        return state_;
      }
      pollfd entry{input_, POLLOUT, 0};
      ::poll(&entry, 1, MillisecondsLeft(deadline));
      continue;
    }
    if (done < 0 && errno == EPIPE) guard.Raised();
    state_ = PrintStatus::Fault;
    return state_;
  }
  return PrintStatus::Ok;
}

PrintStatus CommandPrinter::Close() {
  if (closed_) return state_;
  closed_ = true;
  // Must come before Reap: a command that reads to the end of its input does not finish while this
  // end is open.
  if (input_ >= 0) {
    ::close(input_);
    input_ = -1;
  }
  if (pid_ < 0) return state_;
  // A command that already stopped taking data gets no second time-out.
  const PrintStatus ended = Reap(state_ == PrintStatus::TimedOut ? 0.0 : timeout_);
  // An earlier failure outranks the exit status, so a command that exits with 0 after a failed
  // write does not turn the job into Ok.
  if (state_ == PrintStatus::Ok) state_ = ended;
  return state_;
}

PrintStatus CommandPrinter::Reap(double seconds) {
  const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(seconds));
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    // The exit status cannot be had, for instance when the child was already collected elsewhere,
    // so success cannot be claimed.
    if (done < 0 && errno != EINTR) {
      pid_ = -1;
      return PrintStatus::Fault;
    }
    // Out of time: SIGTERM first, then up to one second to leave in good order, then SIGKILL. With
    // seconds at 0 this happens on the first pass unless the command has already ended. The result
    // is TimedOut even if it exits with 0 during the grace second.
    if (done == 0 && SecondsLeft(deadline) <= 0) {
      ::kill(pid_, SIGTERM);
      const auto grace = SteadyClock::now() + std::chrono::seconds(1);
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (SecondsLeft(grace) <= 0) {
          ::kill(pid_, SIGKILL);
          // Waiting without a limit is acceptable here because SIGKILL cannot be caught or
          // ignored; collecting the child keeps it from staying behind as a zombie.
          while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
          }
          break;
        }
        WaitForChild(pid_, grace);
      }
      pid_ = -1;
      return PrintStatus::TimedOut;
    }
    if (done == 0) WaitForChild(pid_, deadline);
  }
  // Once collected, the process number may be given to another process, so it must not be used
  // again.
  pid_ = -1;
  // A command ended by a signal fails WIFEXITED and counts as Fault, like a non-zero exit.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? PrintStatus::Ok : PrintStatus::Fault;
}

// ---- the printer file -------------------------------------------------------

FilePrinter::FilePrinter(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd_ < 0) state_ = IsNoRoom(errno) ? PrintStatus::NoRoom : PrintStatus::Fault;
}

FilePrinter::~FilePrinter() { Close(); }

PrintStatus FilePrinter::Write(std::string_view bytes) {
  if (state_ != PrintStatus::Ok) return state_;
  // Reached after a Close that went well, when the state is still Ok but the file is gone.
  if (fd_ < 0) return PrintStatus::Fault;
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd_, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(done));
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    // errno is consulted only for a negative result; a write that returns 0 sets none and counts
    // as Fault.
    state_ = done < 0 && IsNoRoom(errno) ? PrintStatus::NoRoom : PrintStatus::Fault;
    return state_;
  }
  return PrintStatus::Ok;
}

PrintStatus FilePrinter::Close() {
  if (fd_ >= 0) {
    // Some file systems report a full disk or quota only at close, so the result can still turn Ok
    // into a failure. The descriptor is forgotten either way, which keeps the destructor from
    // closing a number that may since have been reused.
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0 && state_ == PrintStatus::Ok)
      state_ = IsNoRoom(errno) ? PrintStatus::NoRoom : PrintStatus::Fault;
  }
  return state_;
}

// ---- choosing the channel ---------------------------------------------------

std::vector<std::string> PrinterCommandWords(const char* setting) {
  std::vector<std::string> words;
  if (setting == nullptr) return words;
  std::string word;
  for (const char* p = setting;; ++p) {
    // The terminating zero also ends a word, so the last one is stored before the loop stops. Runs
    // of blanks add nothing: "lp  -d draft" gives "lp", "-d" and "draft".
    if (*p == ' ' || *p == '\t' || *p == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  return words;
}

std::string FindOnPath(const std::string& name, const char* path) {
  if (name.empty() || path == nullptr) return "";
  std::string list = path;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = list.find(':', start);
    std::string dir = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry means the current directory, as is usual for PATH: "/bin::/usr/bin" is
    // searched as "/bin", "." and "/usr/bin".
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    struct stat info {};
    // The regular file test matters because directories commonly carry the execute bit too.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

std::vector<std::string> ChosenPrintCommand(const std::optional<std::string>& printerSetting,
                                            const std::optional<std::string>& pathSetting) {
  std::vector<std::string> words = PrinterCommandWords(CString(printerSetting));
  if (!words.empty()) return words;
  // The search only decides whether lp exists; the bare name is returned, and posix_spawnp looks
  // it up again at the start.
  if (!FindOnPath("lp", CString(pathSetting)).empty()) return {"lp"};
  return {};
}

std::unique_ptr<Printer> OpenSystemPrinter(const std::optional<std::string>& printerSetting,
                                           const std::optional<std::string>& pathSetting) {
  std::vector<std::string> command = ChosenPrintCommand(printerSetting, pathSetting);
  // The result is never null: a file that cannot be opened or a command that cannot start shows up
  // as a failure status from Write and Close.
  if (command.empty()) return std::make_unique<FilePrinter>(kPrinterFileName);
  return std::make_unique<CommandPrinter>(std::move(command));
}

}  // namespace klvd
