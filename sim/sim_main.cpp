// kelvadrome-sim: the simulated drive on a pseudo-terminal, for end-to-end
// tests and for trying the program without hardware.
//
// Prints the slave's path as the first line of standard output, then serves
// it on the real clock until SIGTERM or SIGINT. Each new pty after a replug
// prints its path on a new line; --link keeps a symlink on the current one.
// --usb-identity makes each pty look like the same USB adapter plugged in
// again, in a fake sysfs tree the program is given with KLVD_SYSFS.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "sim/paced_link.h"

namespace {

volatile sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

constexpr char kUsage[] =
    "Usage: kelvadrome-sim [options]\n"
    "  --baud N            wire pacing rate (default 9600)\n"
    "  --axes 0,1,2        several drives on one multi-drop line (the first answers at start)\n"
    "  --fault NAME        silent, no-echo, garbled-echo, no-prompt, err, slow[=SECONDS],\n"
    "                      dump-err, dump-bell (DUMP answers ERR or a bell)\n"
    "                      (may be repeated)\n"
    "  --follow-line-speed take the program's rate from the pty's settings, so a\n"
    "                      program at another rate must autobaud the drive\n"
    "  --variables N       N more writable variables V0001.. listed by DUMP\n"
    "  --service-word W    the word that unlocks IZERO (default TARNLEY)\n"
    "  --unplug-after S    close the pty after S seconds (an unplugged adapter)\n"
    "  --replug-after S    open a new pty S seconds after the unplug\n"
    "  --link PATH         keep a symlink PATH to the current pty\n"
    "  --usb-identity DIR  show each pty as the same USB adapter (vendor ffff, product\n"
    "                      0001, serial KLVDSIM0001) in the fake sysfs tree DIR\n"
    "  --log FILE          append every byte received to FILE\n"
    "  --help              show this text and exit\n";

struct Options {
  int baud = 9600;
  std::vector<char> axes;
  klvd::DriveFaults faults;
  bool followLineSpeed = false;
  std::string serviceWord = "TARNLEY";
  int variables = 0;
  double unplugAfter = -1;
  double replugAfter = -1;
  std::string link;
  std::string usbIdentity;
  std::string log;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "kelvadrome-sim: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

double Seconds(const char* text, const char* option) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= 0)) Fail(std::string("bad value for ") + option);
  return value;
}

void AddFault(klvd::DriveFaults& faults, const std::string& name) {
  if (name == "silent") {
    faults.silent = true;
  } else if (name == "no-echo") {
    faults.noEcho = true;
  } else if (name == "garbled-echo") {
    faults.garbledEcho = true;
  } else if (name == "no-prompt") {
    faults.noPrompt = true;
  } else if (name == "err") {
    faults.errAlways = true;
  } else if (name == "dump-err") {
    faults.dumpErr = true;
  } else if (name == "dump-bell") {
    faults.dumpBell = true;
  } else if (name == "slow") {
    faults.slowSeconds = 2.5;
  } else if (name.rfind("slow=", 0) == 0) {
    faults.slowSeconds = Seconds(name.c_str() + 5, "--fault slow=");
  } else {
    Fail("unknown fault " + name);
  }
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--baud") {
      options.baud = static_cast<int>(Seconds(value(), "--baud"));
      if (options.baud < 50) Fail("bad value for --baud");
    } else if (arg == "--axes") {
      for (const char* p = value(); *p; ++p) {
        if (*p == ',') continue;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        if (!std::isxdigit(static_cast<unsigned char>(c))) Fail("axes are 0-9 and A-F");
        options.axes.push_back(c);
      }
    } else if (arg == "--fault") {
      AddFault(options.faults, value());
    } else if (arg == "--follow-line-speed") {
      options.followLineSpeed = true;
    } else if (arg == "--variables") {
      const double count = Seconds(value(), "--variables");
      if (count != std::floor(count) || count > 9999) Fail("bad value for --variables");
      options.variables = static_cast<int>(count);
    } else if (arg == "--service-word") {
      options.serviceWord = value();
    } else if (arg == "--unplug-after") {
      options.unplugAfter = Seconds(value(), "--unplug-after");
    } else if (arg == "--replug-after") {
      options.replugAfter = Seconds(value(), "--replug-after");
    } else if (arg == "--link") {
      options.link = value();
    } else if (arg == "--usb-identity") {
      options.usbIdentity = value();
    } else if (arg == "--log") {
      options.log = value();
    } else {
      Fail("unknown option " + arg);
    }
  }
  if (options.axes.empty()) options.axes.push_back('0');
  return options;
}

int BaudOf(speed_t speed) {
  static const struct {
    speed_t code;
    int baud;
  } kRates[] = {{B300, 300},     {B600, 600},      {B1200, 1200},   {B2400, 2400},
                {B4800, 4800},   {B9600, 9600},    {B19200, 19200}, {B38400, 38400},
                {B57600, 57600}, {B115200, 115200}};
  for (const auto& rate : kRates) {
    if (rate.code == speed) return rate.baud;
  }
  return 0;
}

// One pseudo-terminal. The slave stays open here as well, so the pty lives
// on while the program under test closes and reopens it.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;

  bool Open() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* name = ptsname(master);
    if (name == nullptr) return false;
    path = name;
    slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return false;
    termios tio{};
    if (tcgetattr(slave, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return true;
  }

  void Close() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
    master = slave = -1;
  }

  int LineBaud() const {
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0) return 0;
    return BaudOf(cfgetospeed(&tio));
  }
};

void PointLink(const std::string& link, const std::string& target) {
  if (link.empty()) return;
  const std::string temporary = link + ".tmp";
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0 ||
      rename(temporary.c_str(), link.c_str()) != 0) {
    std::fprintf(stderr, "kelvadrome-sim: cannot link %s: %s\n", link.c_str(),
                 std::strerror(errno));
  }
}

// The pty as a USB adapter in the fake sysfs tree `root`, in the real
// tree's shape: dev/char/MAJ:MIN leads to the tty's folder, which sits below
// the USB device that has the ids. Published only while the pty exists, so
// the number is never an adapter once another program may have it.
class UsbIdentity {
 public:
  explicit UsbIdentity(std::string root) : root_(std::move(root)) {}

  bool Publish(const std::string& ptyPath) {
    if (root_.empty()) return true;
    namespace fs = std::filesystem;
    struct stat status {};
    if (stat(ptyPath.c_str(), &status) != 0) return false;
    const std::string number =
        std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev));
    const fs::path usb = fs::path(root_) / "devices" / "klvd-sim" / "1-1";
    tty_ = usb / "1-1:1.0" / "tty" / ("pts" + std::to_string(minor(status.st_rdev)));
    entry_ = fs::path(root_) / "dev" / "char" / number;
    std::error_code error;
    fs::create_directories(tty_, error);
    fs::create_directories(entry_.parent_path(), error);
    if (error) return false;
    const std::pair<const char*, std::string> attributes[] = {{"idVendor", "ffff"},
                                                              {"idProduct", "0001"},
                                                              {"manufacturer", "Kelvadrome"},
                                                              {"product", "Simulated HX drive"},
                                                              {"serial", "KLVDSIM0001"}};
    for (const auto& [file, text] : attributes) std::ofstream(usb / file) << text << '\n';
    std::ofstream(tty_ / "dev") << number << '\n';
    std::ofstream(tty_ / "uevent")
        << "MAJOR=" << major(status.st_rdev) << "\nMINOR=" << minor(status.st_rdev)
        << "\nDEVNAME=" << ptyPath.substr(5) << '\n';
    fs::remove(entry_, error);
    fs::create_directory_symlink(fs::relative(tty_, entry_.parent_path()), entry_, error);
    return !error;
  }

  // Before the pty is closed.
  void Withdraw() {
    if (root_.empty() || entry_.empty()) return;
    std::error_code error;
    std::filesystem::remove(entry_, error);
    std::filesystem::remove_all(tty_, error);
    entry_.clear();
  }

 private:
  std::string root_;
  std::filesystem::path tty_, entry_;
};

void AnnouncePath(const std::string& path) {
  std::printf("%s\n", path.c_str());
  std::fflush(stdout);
}

klvd::DriveConfig AxisConfig(const Options& options, char axis, bool selected) {
  klvd::DriveConfig config;
  config.axis = axis;
  config.selected = selected;
  config.serviceWord = options.serviceWord;
  config.extraVariables = options.variables;
  config.faults = options.faults;
  return config;
}

// The drives on the line: the first axis answers from the start, the others
// once they are addressed.
void AddOtherAxes(klvd::PacedDrive& line, const Options& options) {
  for (std::size_t i = 1; i < options.axes.size(); ++i)
    line.AddAxis(AxisConfig(options, options.axes[i], false));
}

FILE* OpenLog(const std::string& path) {
  if (path.empty()) return nullptr;
  FILE* log = std::fopen(path.c_str(), "ab");
  if (log == nullptr) Fail("cannot open the log " + path);
  return log;
}

// SIGTERM and SIGINT set gStop. They stay blocked except inside ppoll, so
// none is lost between the check of gStop and the wait; the result is the
// mask to wait with.
sigset_t BlockStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  sigset_t blocked, waitMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigprocmask(SIG_BLOCK, &blocked, &waitMask);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGINT);
  return waitMask;
}

timespec Timeout(double seconds) {
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(seconds);
  timeout.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  return timeout;
}

// The drive served on the current pty, from the first one to the stop: the
// unplug and the replug, the drive's bytes paced out, the program's bytes in.
class Simulator {
 public:
  explicit Simulator(const Options& options)
      : options_(options),
        line_(options.baud, AxisConfig(options, options.axes.front(), true)),
        usb_(options.usbIdentity),
        log_(OpenLog(options.log)) {
    AddOtherAxes(line_, options);
  }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // The first pty; false (with the reason on standard error) when there is
  // none.
  bool Start() {
    if (!pty_.Open()) {
      std::fprintf(stderr, "kelvadrome-sim: cannot open a pseudo-terminal: %s\n",
                   std::strerror(errno));
      return false;
    }
    if (!usb_.Publish(pty_.path)) {
      std::fprintf(stderr, "kelvadrome-sim: cannot write the USB identity in %s\n",
                   options_.usbIdentity.c_str());
      return false;
    }
    PointLink(options_.link, pty_.path);
    AnnouncePath(pty_.path);
    unplugAt_ = options_.unplugAfter >= 0 ? Now() + options_.unplugAfter : klvd::kForever;
    return true;
  }

  // Serves until a stop signal, or until a replug finds no pty.
  void Run(const sigset_t& waitMask) {
    while (!gStop) {
      const double now = Now();
      if (now >= unplugAt_ && pty_.master >= 0) Unplug(now);
      if (now >= replugAt_ && !Replug()) break;
      if (pty_.master >= 0) SendDriveBytes(now);
      if (WaitForLine(now, waitMask)) TakeProgramBytes();
    }
  }

  void Finish() {
    if (!options_.link.empty()) unlink(options_.link.c_str());
    usb_.Withdraw();
    pty_.Close();
    if (log_ != nullptr) std::fclose(log_);
  }

 private:
  void Unplug(double now) {
    usb_.Withdraw();
    pty_.Close();
    if (!options_.link.empty()) unlink(options_.link.c_str());
    line_.DropPending();
    outgoing_.clear();
    unplugAt_ = klvd::kForever;
    if (options_.replugAfter >= 0) replugAt_ = now + options_.replugAfter;
  }

  bool Replug() {
    replugAt_ = klvd::kForever;
    if (!pty_.Open()) {
      std::fprintf(stderr, "kelvadrome-sim: cannot reopen a pseudo-terminal\n");
      return false;
    }
    if (!usb_.Publish(pty_.path)) {
      std::fprintf(stderr, "kelvadrome-sim: cannot write the USB identity in %s\n",
                   options_.usbIdentity.c_str());
    }
    PointLink(options_.link, pty_.path);
    AnnouncePath(pty_.path);
    return true;
  }

  void SendDriveBytes(double now) {
    if (options_.followLineSpeed) {
      const int rate = pty_.LineBaud();
      if (rate > 0 && rate != line_.Baud()) line_.SetBaud(rate);
    }
    outgoing_ += line_.Read(line_.Available(now), now);
    while (!outgoing_.empty()) {
      const ssize_t n = write(pty_.master, outgoing_.data(), outgoing_.size());
      if (n <= 0) break;
      outgoing_.erase(0, static_cast<std::size_t>(n));
    }
  }

  // Waits for the pty or the next deadline; true when the program's bytes
  // can be read.
  bool WaitForLine(double now, const sigset_t& waitMask) {
    double deadline = std::min({unplugAt_, replugAt_, line_.NextByteTime()});
    // Without the pty's settings changing the rate, nothing else wakes us;
    // with --follow-line-speed look at them a few times a second.
    if (options_.followLineSpeed && pty_.master >= 0) deadline = std::min(deadline, now + 0.1);
    pollfd fd{pty_.master, static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0};
    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (deadline != klvd::kForever) {
      timeout = Timeout(std::max(0.0, deadline - now));
      timeoutPtr = &timeout;
    }
    const int ready = ppoll(&fd, pty_.master >= 0 ? 1 : 0, timeoutPtr, &waitMask);
    if (ready <= 0 || pty_.master < 0) return false;
    if (fd.revents & POLLIN) return true;
    if ((fd.revents & (POLLHUP | POLLERR)) && outgoing_.empty()) {
      // No reader on the slave side but ours: nothing to do until data comes.
      timespec pause{0, 50'000'000};
      nanosleep(&pause, nullptr);
    }
    return false;
  }

  void TakeProgramBytes() {
    char buffer[4096];
    const ssize_t n = read(pty_.master, buffer, sizeof buffer);
    if (n <= 0) return;
    if (log_ != nullptr) {
      std::fwrite(buffer, 1, static_cast<std::size_t>(n), log_);
      std::fflush(log_);
    }
    line_.Write(std::string_view(buffer, static_cast<std::size_t>(n)), Now());
  }

  const Options& options_;
  klvd::PacedDrive line_;
  Pty pty_;
  UsbIdentity usb_;
  FILE* log_;
  double unplugAt_ = klvd::kForever;
  double replugAt_ = klvd::kForever;
  std::string outgoing_;  // readable drive bytes the pty did not take yet
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  // The drive's bytes go out at their wire times: the kernel's default
  // 50 us of timer slack would make every answer late by that much.
  prctl(PR_SET_TIMERSLACK, 1UL);
  Simulator simulator(options);
  const sigset_t waitMask = BlockStopSignals();
  if (!simulator.Start()) return 1;
  simulator.Run(waitMask);
  simulator.Finish();
  return 0;
}
