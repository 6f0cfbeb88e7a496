#include "platform/serial_tty.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/termination.h"

namespace klvd {
namespace {

speed_t SpeedOf(int baud) {
  switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

// Raw 8N1 without flow control at `baud`, checked by reading it back (a
// driver may silently keep a rate it cannot do).
bool SetLine(int fd, int baud) {
  speed_t speed = SpeedOf(baud);
  if (speed == B0) return false;
  termios line{};
  if (tcgetattr(fd, &line) != 0) return false;
  cfmakeraw(&line);
  line.c_cflag |= CLOCAL | CREAD;
  line.c_cflag &= ~(CRTSCTS | CSTOPB | PARENB);
  line.c_iflag &= ~(IXON | IXOFF | IXANY);
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  if (cfsetspeed(&line, speed) != 0) return false;
  if (tcsetattr(fd, TCSANOW, &line) != 0) return false;
  termios set{};
  if (tcgetattr(fd, &set) != 0) return false;
  // An input speed of 0 means "as the output".
  speed_t input = cfgetispeed(&set);
  return cfgetospeed(&set) == speed && (input == speed || input == B0) &&
         (set.c_cflag & CSIZE) == CS8 && (set.c_cflag & (PARENB | CRTSCTS)) == 0 &&
         (set.c_iflag & (IXON | IXOFF)) == 0;
}

std::string LockName(const std::string& path) {
  char resolved[PATH_MAX];
  std::string device = realpath(path.c_str(), resolved) != nullptr ? resolved : path;
  if (device.rfind("/dev/", 0) == 0) device.erase(0, 5);
  while (!device.empty() && device.front() == '/') device.erase(0, 1);
  for (char& c : device) {
    if (c == '/') c = '_';
  }
  return "LCK.." + device;
}

// The process named in a lock file; 0 when there is none or it cannot be read.
long LockOwner(const std::string& lockFile) {
  FILE* file = std::fopen(lockFile.c_str(), "r");
  if (file == nullptr) return 0;
  char text[32] = {};
  std::size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[n] = '\0';
  return std::strtol(text, nullptr, 10);
}

bool ProcessAlive(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

struct LockResult {
  bool taken = false;
  long owner = 0;      // the live process holding it, when not taken
  std::string file;    // the lock file made, "" when none is used
};

// Takes the UUCP lock file: written under a temporary name and linked into
// place, so another program never reads a half-written one.
LockResult TakeLockFile(const std::string& directory, const std::string& path) {
  LockResult result;
  if (directory.empty() || access(directory.c_str(), W_OK) != 0) {
    result.taken = true;
    return result;
  }
  static std::atomic<int> serial{0};
  std::string lockFile = directory + "/" + LockName(path);
  char content[16];
  std::snprintf(content, sizeof content, "%10ld\n", static_cast<long>(getpid()));
  std::string temporary = directory + "/LTMP." + std::to_string(getpid()) + "." +
                          std::to_string(serial.fetch_add(1));
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) break;
    bool written = write(fd, content, std::strlen(content)) == static_cast<ssize_t>(std::strlen(content));
    close(fd);
    int linked = written ? link(temporary.c_str(), lockFile.c_str()) : -1;
    int linkError = errno;
    unlink(temporary.c_str());
    if (linked == 0) {
      result.taken = true;
      result.file = lockFile;
      return result;
    }
    if (!written || linkError != EEXIST) break;
    long owner = LockOwner(lockFile);
    if (ProcessAlive(owner)) {
      result.owner = owner;
      return result;
    }
    unlink(lockFile.c_str());  // stale: its process has ended
  }
  // The lock directory would not take a file: the other locks still hold.
  result.taken = true;
  return result;
}

void ReleaseLockFile(const std::string& lockFile) {
  if (lockFile.empty()) return;
  if (LockOwner(lockFile) == static_cast<long>(getpid())) unlink(lockFile.c_str());
}

struct OpenedTty {
  int fd = -1;
  std::string lockFile;
  SerialOpenResult failure;
};

OpenedTty OpenTty(const std::string& path, int baud, const std::string& lockDirectory) {
  OpenedTty opened;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    opened.failure = TtyOpenFailure(errno, path);
    return opened;
  }
  termios probe{};
  if (tcgetattr(fd, &probe) != 0) {
    close(fd);
    opened.failure = {54, path + " IS NOT A SERIAL DEVICE", nullptr};
    return opened;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    opened.failure = {52, path + " IS IN USE BY ANOTHER PROGRAM", nullptr};
    return opened;
  }
  LockResult lock = TakeLockFile(lockDirectory, path);
  if (!lock.taken) {
    close(fd);
    opened.failure = {52, path + " IS LOCKED BY PROCESS " + std::to_string(lock.owner), nullptr};
    return opened;
  }
  ioctl(fd, TIOCEXCL);  // refused by some drivers: the other locks still hold
  if (!SetLine(fd, baud)) {
    ReleaseLockFile(lock.file);
    close(fd);
    opened.failure = {5, path + " CANNOT RUN AT " + std::to_string(baud) + " BAUD", nullptr};
    return opened;
  }
  // What came in before the line was set up is noise.
  tcflush(fd, TCIFLUSH);
  opened.fd = fd;
  opened.lockFile = lock.file;
  return opened;
}

}  // namespace

SerialOpenResult TtyOpenFailure(int errnum, const std::string& path) {
  switch (errnum) {
    case EACCES:
    case EPERM:
      return {52, "PERMISSION DENIED ON " + path + " - ADD YOUR USER TO THE dialout GROUP", nullptr};
    case EBUSY:
      return {52, path + " IS IN USE BY ANOTHER PROGRAM", nullptr};
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return {54, path + " NOT FOUND", nullptr};
    default: {
      std::string reason = std::strerror(errnum);
      for (char& c : reason) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return {54, "CANNOT OPEN " + path + ": " + reason, nullptr};
    }
  }
}

SerialOpenResult TtySerialLink::Open(const std::string& path, int baud,
                                     const std::string& lockDirectory) {
  if (!IsStandardBaud(baud)) {
    return {5, path + " CANNOT RUN AT " + std::to_string(baud) + " BAUD", nullptr};
  }
  OpenedTty opened = OpenTty(path, baud, lockDirectory);
  if (opened.fd < 0) return std::move(opened.failure);
  RememberDevice(opened.fd, opened.lockFile);
  std::unique_ptr<TtySerialLink> link(
      new TtySerialLink(path, baud, lockDirectory, std::move(opened.lockFile)));
  link->StartReader(opened.fd);
  return {0, "", std::move(link)};
}

TtySerialLink::TtySerialLink(std::string path, int baud, std::string lockDirectory,
                             std::string lockFile)
    : SerialReaderLink(path),
      path_(std::move(path)),
      lockDirectory_(std::move(lockDirectory)),
      baud_(baud),
      lockFile_(std::move(lockFile)) {}

TtySerialLink::~TtySerialLink() { StopReader(); }

bool TtySerialLink::SetBaud(int baud) {
  if (!IsStandardBaud(baud)) return false;
  std::lock_guard<std::mutex> lock(deviceMutex_);
  if (deviceFd_ >= 0 && !SetLine(deviceFd_, baud)) {
    SetLine(deviceFd_, baud_);
    return false;
  }
  baud_ = baud;
  return true;
}

bool TtySerialLink::WriteDevice(int fd, std::string_view bytes) {
  if (!WriteFully(fd, bytes, false)) return false;
  // Fails on some pseudo-terminals; the bytes are on their way regardless.
  tcdrain(fd);
  return true;
}

void TtySerialLink::CloseDevice(int fd) {
  // Nothing can be waiting to go out after a write (it drains), except on a
  // failed device, whose close must not wait for it.
  tcflush(fd, TCOFLUSH);
  ioctl(fd, TIOCNXCL);  // a pty keeps it past the close while its master is open
  close(fd);
  ReleaseLockFile(lockFile_);
  ForgetDevice(fd);  // only now: a signal until here still finds the lock file
  lockFile_.clear();
}

int TtySerialLink::ReopenDevice() {
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    reopenedBaud_ = baud_;
  }
  OpenedTty opened = OpenTty(path_, reopenedBaud_, lockDirectory_);
  reopenedLockFile_ = std::move(opened.lockFile);
  return opened.fd;
}

void TtySerialLink::AfterReopen(int fd) {
  lockFile_ = std::move(reopenedLockFile_);
  reopenedLockFile_.clear();
  RememberDevice(fd, lockFile_);
  if (baud_ != reopenedBaud_) SetLine(fd, baud_);
}

}  // namespace klvd
