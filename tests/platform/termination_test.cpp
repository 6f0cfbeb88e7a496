// The termination unit's exit paths, each in a fork()ed child that installs
// the handlers and reports what ran, one letter per action, on a pipe; the
// test checks the letters, the child's exit status and the lock files left.
#include "platform/termination.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kit/loopback_server.h"
#include "platform/logging_serial.h"
#include "platform/real_clock.h"
#include "platform/serial_tcp.h"
#include "platform/serial_tty.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

// The child's end of the report pipe: the actions are plain functions.
int gReport = -1;

void Report(char letter) { [[maybe_unused]] ssize_t n = write(gReport, &letter, 1); }
void SaveAction() { Report('S'); }
void RestoreAction() { Report('T'); }

// A main thread that never comes to a wait of the clock. It sleeps in short
// slices rather than in pause(): ThreadSanitizer hands a signal on to the
// program at a system call, and one that came just before pause() would
// wait there for good.
[[noreturn]] void StayStuck() {
  for (;;) usleep(20000);
}

// A lock file as the tty link writes it, naming `pid`.
void WriteLockFile(const std::string& path, long pid) {
  std::ofstream(path) << std::string(10 - std::to_string(pid).size(), ' ') << pid << '\n';
}

struct ChildResult {
  std::string report;
  int status = -1;
  bool ended = false;
};

class TerminationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/klvd-termination-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (report_ >= 0) close(report_);
    fs::remove_all(dir_);
  }

  // Runs `body` in a child with the handlers installed and the save and
  // restore actions set; the child exits 99 if `body` returns.
  template <typename Body>
  void Start(Body body) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      close(fds[0]);
      gReport = fds[1];
      if (!InstallTermination().empty()) _exit(98);
      SetSaveActionOnTerminate(SaveAction);
      SetTerminalRestoreAction(RestoreAction);
      body();
      _exit(99);
    }
    close(fds[1]);
    report_ = fds[0];
  }

  // The letters reported until `count` have come (or the child is gone).
  std::string ReadReport(std::size_t count) {
    std::string got;
    while (got.size() < count) {
      pollfd pfd{report_, POLLIN, 0};
      if (poll(&pfd, 1, 30000) <= 0) break;
      char letter;
      if (read(report_, &letter, 1) != 1) break;
      got += letter;
    }
    return got;
  }

  // Everything reported until the child ends (generous: it may wait out the
  // grace time on a loaded machine), and how it ended.
  ChildResult Finish() {
    ChildResult result;
    for (;;) {
      pollfd pfd{report_, POLLIN, 0};
      if (poll(&pfd, 1, 30000) <= 0) break;
      char letter;
      if (read(report_, &letter, 1) != 1) break;  // the child is gone
      result.report += letter;
    }
    for (int i = 0; i < 3000; ++i) {
      if (waitpid(child_, &result.status, WNOHANG) == child_) {
        result.ended = true;
        child_ = -1;
        break;
      }
      usleep(10000);
    }
    return result;
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  bool Exists(const std::string& name) const { return fs::exists(Path(name)); }

  // A child that opens a pty's slave as its link (its lock in dir_), says
  // 'R' and stays stuck. The slave's path goes to `slavePath`; the master,
  // which the test closes, is returned (-1 when no pty could be had).
  int StartStuckOnPty(std::string& slavePath) {
    int master = -1, slave = -1;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return -1;
    close(slave);
    slavePath = name;
    Start([this, slavePath] {
      SerialOpenResult opened = TtySerialLink::Open(slavePath, 9600, dir_);
      if (opened.link == nullptr) Report('E');
      Report('R');
      StayStuck();
    });
    return master;
  }

  // The path of the lock file in dir_, or "".
  std::string LockFile() const {
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().rfind("LCK..", 0) == 0) return entry.path().string();
    return {};
  }

  std::string dir_;
  pid_t child_ = -1;
  int report_ = -1;
};

TEST_F(TerminationTest, SafePointSavesRunsStepsNewestFirstGivesBackAndExits) {
  Start([this] {
    int device = open(Path("device").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    WriteLockFile(Path("LCK..device"), getpid());
    RememberDevice(device, Path("LCK..device"));
    RealClock clock;
    ExitStep older([] { Report('1'); });
    ExitStep newer([&clock] {
      Report('2');
      // A wait inside a step is an ordinary wait: it neither runs the
      // exit again nor ends at once.
      double start = clock.Now();
      clock.WaitUntil(start + 0.05);
      if (clock.Now() >= start + 0.05) Report('w');
    });
    raise(SIGTERM);
    Report('R');  // the handler itself did nothing
    clock.WaitUntil(clock.Now() + 30);
    Report('X');
  });
  ChildResult child = Finish();
  ASSERT_TRUE(child.ended) << child.report;
  EXPECT_EQ(child.report, "RS2w1T");
  ASSERT_TRUE(WIFEXITED(child.status));
  EXPECT_EQ(WEXITSTATUS(child.status), 128 + SIGTERM);
  EXPECT_FALSE(Exists("LCK..device"));
}

TEST_F(TerminationTest, StuckMainThreadIsEndedByTheHandlerAfterTheGraceTime) {
  Start([this] {
    auto device = [this](const std::string& name, long owner) {
      WriteLockFile(Path(name), owner);
      return RememberDevice(open(Path(name).c_str(), O_RDONLY | O_CLOEXEC), Path(name));
    };
    device("LCK..own", getpid());
    device("LCK..other", 1);  // not ours: stays
    int closed = open(Path("LCK..closed").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    WriteLockFile(Path("LCK..closed"), getpid());
    RememberDevice(closed, Path("LCK..closed"));
    // Given back by its own close, which keeps this file.
    ForgetDevice(closed);
    // Only the main thread runs exit steps.
    ExitStep step([] { Report('X'); });
    Report('R');
    StayStuck();
  });
  ASSERT_EQ(ReadReport(1), "R");
  kill(child_, SIGTERM);
  ChildResult child = Finish();
  ASSERT_TRUE(child.ended) << child.report;
  EXPECT_EQ(child.report, "ST");
  ASSERT_TRUE(WIFEXITED(child.status));
  EXPECT_EQ(WEXITSTATUS(child.status), 128 + SIGTERM);
  EXPECT_FALSE(Exists("LCK..own"));
  EXPECT_TRUE(Exists("LCK..other"));
  EXPECT_TRUE(Exists("LCK..closed"));
}

TEST_F(TerminationTest, SecondSignalEndsAStuckMainThreadWithoutTheAlarm) {
  Start([] {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm, nullptr);
    Report('R');
    pollfd pfd{TerminationWakeFd(), POLLIN, 0};
    while (poll(&pfd, 1, -1) != 1) {
    }
    Report('P');  // the first signal is noted; nothing acts on it
    StayStuck();
  });
  ASSERT_EQ(ReadReport(1), "R");
  kill(child_, SIGTERM);
  ASSERT_EQ(ReadReport(1), "P");
  kill(child_, SIGINT);
  ChildResult child = Finish();
  ASSERT_TRUE(child.ended) << child.report;
  EXPECT_EQ(child.report, "ST");
  ASSERT_TRUE(WIFEXITED(child.status));
  EXPECT_EQ(WEXITSTATUS(child.status), 128 + SIGTERM);
}

// Which second signal ends the program in the handler: any, except a
// SIGHUP after a SIGHUP (a hang-up comes from the kernel and from the shell
// at once), which leaves the orderly exit to the safe point: the exit steps
// run (the shell's stop the jog, disable, give the port back), then the
// devices are given back and the status is that of the first signal.
TEST_F(TerminationTest, ASecondSignalEndsInTheHandlerUnlessBothAreHangUps) {
  struct Case {
    int first, second;
    const char* report;  // R: back from both signals, 1: the exit step ran
    int status;
  };
  const Case cases[] = {
      {SIGHUP, SIGHUP, "RS1T", 128 + SIGHUP},
      {SIGHUP, SIGTERM, "ST", 128 + SIGHUP},
      {SIGTERM, SIGHUP, "ST", 128 + SIGTERM},
      {SIGTERM, SIGINT, "ST", 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.first)) + ", then " + strsignal(c.second));
    Start([this, c] {
      int device = open(Path("device").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      WriteLockFile(Path("LCK..device"), getpid());
      RememberDevice(device, Path("LCK..device"));
      ExitStep step([] { Report('1'); });
      // raise() returns after the handler has run: both signals are in
      // before the main thread comes to a wait.
      raise(c.first);
      raise(c.second);
      Report('R');
      RealClock clock;
      clock.WaitUntil(clock.Now() + 30);
      Report('X');
    });
    ChildResult child = Finish();
    ASSERT_TRUE(child.ended) << child.report;
    EXPECT_EQ(child.report, c.report);
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), c.status);
    EXPECT_FALSE(Exists("LCK..device"));
    close(report_);
    report_ = -1;
  }
}

TEST_F(TerminationTest, CrashGivesBackDevicesRestoresAndTakesTheDefaultAction) {
  Start([this] {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    WriteLockFile(Path("LCK..device"), getpid());
    RememberDevice(open(Path("LCK..device").c_str(), O_RDONLY | O_CLOEXEC), Path("LCK..device"));
    abort();
  });
  ChildResult child = Finish();
  ASSERT_TRUE(child.ended) << child.report;
  EXPECT_EQ(child.report, "T");  // no rescue from a program that crashed
  ASSERT_TRUE(WIFSIGNALED(child.status));
  EXPECT_EQ(WTERMSIG(child.status), SIGABRT);
  EXPECT_FALSE(Exists("LCK..device"));
}

// Anyone who may write in the lock folder can put a FIFO under the lock's
// name while the port is open: the handler does not wait on it, nor remove
// what is not its own lock.
TEST_F(TerminationTest, ALockReplacedByAFifoDoesNotHoldUpTheEnding) {
  std::string slavePath;
  const int master = StartStuckOnPty(slavePath);
  ASSERT_GE(master, 0);
  ASSERT_EQ(ReadReport(1), "R");
  const std::string lock = LockFile();
  ASSERT_FALSE(lock.empty()) << "the open link holds no lock file in " << dir_;
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
  ASSERT_EQ(rename(Path("fifo").c_str(), lock.c_str()), 0);
  kill(child_, SIGHUP);
  ChildResult child = Finish();
  ASSERT_TRUE(child.ended) << child.report;
  EXPECT_EQ(child.report, "ST");
  EXPECT_EQ(fs::status(lock).type(), fs::file_type::fifo);
  close(master);
}

TEST_F(TerminationTest, TtyLinkLockFileIsRemovedByTheHandlersOwnPath) {
  std::string slavePath;
  const int master = StartStuckOnPty(slavePath);
  ASSERT_GE(master, 0);
  ASSERT_EQ(ReadReport(1), "R");
  EXPECT_FALSE(LockFile().empty()) << "the open link holds no lock file in " << dir_;
  kill(child_, SIGHUP);
  ChildResult child = Finish();
  ASSERT_TRUE(child.ended) << child.report;
  EXPECT_EQ(child.report, "ST");
  EXPECT_TRUE(fs::is_empty(dir_)) << "a lock file was left in " << dir_;
  // Given back exclusive mode and all: the pty opens again as it was.
  const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  int exclusive = -1;
  ASSERT_EQ(ioctl(slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(slave);
  close(master);
}

TEST(TtyLinkRelease, ClosedLinkLeavesThePtyWithoutExclusiveMode) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  close(slave);
  SerialOpenResult opened = TtySerialLink::Open(name, 9600, "");
  ASSERT_NE(opened.link, nullptr) << opened.detail;
  opened.link.reset();
  // The master stays open, as the far end of a cable would: the pty's
  // modes outlive the close, so a user other than root could not open it
  // again if the link left it exclusive.
  slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  int exclusive = -1;
  ASSERT_EQ(ioctl(slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(slave);
  close(master);
}

// The signals a thread of this process blocks, from /proc.
unsigned long long BlockedSignals(const std::string& task) {
  std::ifstream status("/proc/self/task/" + task + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

// In a child: with no descriptor left for the wake-up pipe, the install
// says why and leaves the signals alone; once descriptors are free again a
// second call installs. The child writes what it saw to `report` and exits
// 0 when all held.
int InstallWithoutDescriptors(int report) {
  auto say = [report](const std::string& text) {
    [[maybe_unused]] ssize_t n = write(report, text.data(), text.size());
  };
  rlimit few{32, 32};
  if (setrlimit(RLIMIT_NOFILE, &few) != 0) return 10;
  std::vector<int> taken;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  const std::string failure = InstallTermination();
  say("first: " + failure + "\n");
  struct sigaction term {};
  sigaction(SIGTERM, nullptr, &term);
  if (failure.find("pipe2") == std::string::npos) return 11;
  if (term.sa_handler != SIG_DFL || TerminationWakeFd() != -1) return 12;
  for (int i = 0; i < 2; ++i) {
    close(taken.back());
    taken.pop_back();
  }
  const std::string second = InstallTermination();
  say("second: " + second + "\n");
  sigaction(SIGTERM, nullptr, &term);
  if (!second.empty() || TerminationWakeFd() < 0) return 13;
  return term.sa_handler != SIG_DFL ? 0 : 14;
}

TEST(TerminationInstall, NoPipeIsReportedAndALaterCallInstalls) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    _exit(InstallWithoutDescriptors(fds[1]));
  }
  close(fds[1]);
  std::string seen;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    seen.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << seen;
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
}

TEST(WorkerThreads, LinkReaderAndLogWriterBlockTheTerminateSignals) {
  char pattern[] = "/tmp/klvd-threads-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::string error;
  std::unique_ptr<SerialLog> log = SerialLog::Open(dir + "/log", &error);
  ASSERT_NE(log, nullptr) << error;
  test::LoopbackServer server("tcp");
  ASSERT_TRUE(server.listening());
  SerialOpenResult tcp = TcpSerialLink::Open(server.Text(), 9600);
  ASSERT_NE(tcp.link, nullptr) << tcp.detail;

  unsigned long long wanted = 0;
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM}) wanted |= 1ULL << (sig - 1);
  int workers = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    const std::string task = entry.path().filename();
    if (task == std::to_string(getpid())) continue;
    ++workers;
    EXPECT_EQ(BlockedSignals(task) & wanted, wanted) << "thread " << task;
  }
  EXPECT_GE(workers, 2) << "the log writer and the link reader";
  tcp.link.reset();
  log->Close();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace klvd
