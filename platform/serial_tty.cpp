#include "platform/serial_tty.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/text.h"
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

// What is under a lock file's name. Only a regular file is read, and it is
// opened without blocking: anyone may put a FIFO, a device, a folder or a
// link there, and reading one could wait for ever.
enum class LockForm { kAbsent, kPid, kNoPid, kNotRegular };

struct LockRead {
  LockForm form = LockForm::kAbsent;
  long pid = 0;
};

// The pid a lock file holds: ten characters padded with blanks, plain
// digits, or the old binary form, the pid as a 4-byte integer. A pid fits
// in 22 bits, so a binary one always has a byte that no text form has.
long LockPid(const char* bytes, std::size_t n) {
  bool text = true;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (!(c == ' ' || c == '\n' || (c >= '0' && c <= '9'))) text = false;
  }
  if (n == 4 && !text) {
    std::int32_t pid = 0;
    std::memcpy(&pid, bytes, sizeof pid);
    return pid;
  }
  std::string digits(bytes, n);
  return std::strtol(digits.c_str(), nullptr, 10);
}

LockRead ReadLockFile(const std::string& lockFile) {
  struct stat status {};
  if (lstat(lockFile.c_str(), &status) != 0)
    return {errno == ENOENT ? LockForm::kAbsent : LockForm::kNoPid, 0};
  if (!S_ISREG(status.st_mode)) return {LockForm::kNotRegular, 0};
  const int fd = open(lockFile.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {LockForm::kAbsent, 0};
    return {errno == ELOOP ? LockForm::kNotRegular : LockForm::kNoPid, 0};
  }
  // Replaced between the look and the open.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return {LockForm::kNotRegular, 0};
  }
  char bytes[32];
  const ssize_t n = read(fd, bytes, sizeof bytes - 1);
  close(fd);
  const long pid = n > 0 ? LockPid(bytes, static_cast<std::size_t>(n)) : 0;
  return {pid > 0 ? LockForm::kPid : LockForm::kNoPid, pid};
}

// The process named in a lock file; 0 when there is none or it cannot be read.
long LockOwner(const std::string& lockFile) { return ReadLockFile(lockFile).pid; }

// Whether the process a lock file names holds the device `number` with it.
// A pid counts only while it runs and has the device open: a lock outlives
// a killed program, and its pid may be reused by an unrelated one. This
// process never holds a lock it is asked about, since the device's flock
// was ours to take.
bool HoldsLock(const DeviceTree& tree, long pid, dev_t number) {
  if (pid == static_cast<long>(getpid())) return false;
  if (tree.StateOf(pid) != ProcessState::kRunning) return false;
  return tree.HasOpen(pid, number).value_or(true);
}

// The process that has the device `number` at `path`, which this one could
// not have: the live process its lock file names (this one too), else one
// that /proc shows with the device open; 0 when none is known.
long BusyHolder(const std::string& lockDirectory, const std::string& path, const DeviceTree& tree,
                dev_t number) {
  if (!lockDirectory.empty()) {
    const LockRead lock = ReadLockFile(lockDirectory + "/" + LockName(path));
    if (lock.form == LockForm::kPid && tree.StateOf(lock.pid) == ProcessState::kRunning &&
        tree.HasOpen(lock.pid, number).value_or(true))
      return lock.pid;
  }
  const std::vector<long> users = tree.ProcessesWithOpen(number);
  return users.empty() ? 0 : users.front();
}

// " (NAME)" of a process, "" when it has no name to give.
std::string NamePart(const DeviceTree& tree, long pid) {
  const std::string name = tree.ProcessName(pid);
  return name.empty() ? std::string() : " (" + name + ")";
}

SerialOpenResult BusyFailure(const std::string& lockDirectory, const std::string& path,
                             const DeviceTree& tree, dev_t number) {
  const long holder = BusyHolder(lockDirectory, path, tree, number);
  if (holder == 0) return {52, path + " IS IN USE BY ANOTHER PROGRAM", nullptr};
  return {52, path + " IS IN USE BY PROCESS " + std::to_string(holder) + NamePart(tree, holder),
          nullptr};
}

std::string StaleLockNotice(long pid, const std::string& lockFile) {
  if (pid <= 0) return "STALE LOCK " + lockFile + " REMOVED";  // names no process
  return "STALE LOCK OF PROCESS " + std::to_string(pid) + " REMOVED";
}

std::string UnknownHolderText(const std::string& path, const std::string& lockFile) {
  return path + " IS HELD BY AN UNKNOWN PROGRAM: " + lockFile + " IS NOT A REGULAR FILE";
}

// Why the lock directory takes no lock file, for the notice that the device
// is used without one.
std::string NoLockNotice(const std::string& directory, const std::string& path, bool tried) {
  std::string why = " WOULD NOT TAKE A LOCK FILE";
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    why = " IS MISSING";
  else if (!tried)
    why = " IS NOT WRITABLE";
  return "LOCK FOLDER " + directory + why + " - " + path + " IS USED WITHOUT A LOCK FILE";
}

struct LockResult {
  bool taken = false;
  long owner = 0;      // the live process holding it, when not taken
  std::string unknown;  // the lock file that is not a regular file, when not taken
  std::string file;    // the lock file made, "" when none is used
  std::vector<std::string> notices;  // stale locks taken over, no lock directory
};

// The device `number` at `path` used without a lock file, as the lock
// directory `directory` takes none: the other locks still hold.
LockResult WithoutLockFile(const std::string& directory, const std::string& path, bool tried) {
  LockResult result;
  result.taken = true;
  result.notices.push_back(NoLockNotice(directory, path, tried));
  return result;
}

// Takes the UUCP lock file for the device `number` at `path`: written under
// a temporary name and linked into place, so another program never reads a
// half-written one. A lock that is not a regular file is never taken over.
LockResult TakeLockFile(const std::string& directory, const std::string& path,
                        const DeviceTree& tree, dev_t number) {
  LockResult result;
  if (directory.empty()) {
    result.taken = true;
    return result;
  }
  if (access(directory.c_str(), W_OK) != 0) return WithoutLockFile(directory, path, false);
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
    const LockRead lock = ReadLockFile(lockFile);
    if (lock.form == LockForm::kNotRegular) {
      result.unknown = lockFile;
      return result;
    }
    if (lock.form == LockForm::kAbsent) continue;  // given back meanwhile
    if (HoldsLock(tree, lock.pid, number)) {
      result.owner = lock.pid;
      return result;
    }
    if (unlink(lockFile.c_str()) == 0)
      result.notices.push_back(StaleLockNotice(lock.pid, lockFile));
  }
  LockResult without = WithoutLockFile(directory, path, true);
  without.notices.insert(without.notices.begin(), result.notices.begin(), result.notices.end());
  return without;
}

void ReleaseLockFile(const std::string& lockFile) {
  if (lockFile.empty()) return;
  if (LockOwner(lockFile) == static_cast<long>(getpid())) unlink(lockFile.c_str());
}

struct OpenedTty {
  int fd = -1;
  std::string lockFile;
  DeviceIdentity identity;
  std::vector<std::string> notices;
  SerialOpenResult failure;
};

// Opens, locks and sets up the device at `path`. With `expected`, only the
// device of that identity: the path may have changed between the look and
// the open.
OpenedTty OpenTty(const std::string& path, int baud, const std::string& lockDirectory,
                  const DeviceTree& tree, const DeviceIdentity* expected = nullptr) {
  OpenedTty opened;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat status {};
    // Another program's exclusive mode refused us: name it if it can be found.
    if (error == EBUSY && stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode)) {
      opened.failure = BusyFailure(lockDirectory, path, tree, status.st_rdev);
    } else {
      opened.failure = TtyOpenFailure(error, path);
    }
    return opened;
  }
  termios probe{};
  struct stat status {};
  if (tcgetattr(fd, &probe) != 0 || fstat(fd, &status) != 0) {
    close(fd);
    opened.failure = {54, path + " IS NOT A SERIAL DEVICE", nullptr};
    return opened;
  }
  opened.identity = tree.IdentityOfNumber(status.st_rdev);
  if (expected != nullptr && !SameDevice(*expected, opened.identity)) {
    close(fd);
    opened.failure = {54, path + " IS ANOTHER DEVICE", nullptr};
    return opened;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    opened.failure = BusyFailure(lockDirectory, path, tree, status.st_rdev);
    return opened;
  }
  LockResult lock = TakeLockFile(lockDirectory, path, tree, status.st_rdev);
  if (!lock.taken) {
    close(fd);
    const std::string holder = !lock.unknown.empty()
                                   ? UnknownHolderText(path, lock.unknown)
                                   : path + " IS LOCKED BY PROCESS " + std::to_string(lock.owner) +
                                         NamePart(tree, lock.owner);
    opened.failure = {52, holder, nullptr};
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
  opened.notices = std::move(lock.notices);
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
      return {54, "CANNOT OPEN " + path + ": " + UpperCase(std::strerror(errnum)), nullptr};
    }
  }
}

std::string UnknownLockFile(const std::string& lockDirectory, const std::string& path) {
  if (lockDirectory.empty()) return {};
  const std::string lockFile = lockDirectory + "/" + LockName(path);
  return ReadLockFile(lockFile).form == LockForm::kNotRegular ? lockFile : std::string();
}

long LockFileHolder(const std::string& lockDirectory, const std::string& path,
                    const DeviceTree& tree) {
  struct stat status {};
  if (lockDirectory.empty() || stat(path.c_str(), &status) != 0) return 0;
  long owner = LockOwner(lockDirectory + "/" + LockName(path));
  return HoldsLock(tree, owner, status.st_rdev) ? owner : 0;
}

SerialOpenResult TtySerialLink::Open(const std::string& path, int baud,
                                     const std::string& lockDirectory, const DeviceRoots& roots,
                                     SerialTuning* tuning) {
  if (!IsStandardBaud(baud)) {
    return {5, path + " CANNOT RUN AT " + std::to_string(baud) + " BAUD", nullptr};
  }
  DeviceTree tree(roots);
  OpenedTty opened = OpenTty(path, baud, lockDirectory, tree);
  if (opened.fd < 0) return std::move(opened.failure);
  RememberDevice(opened.fd, opened.lockFile);
  std::unique_ptr<TtySerialLink> link(new TtySerialLink(path, baud, lockDirectory, std::move(tree),
                                                        opened.identity,
                                                        std::move(opened.lockFile), tuning));
  link->lowLatency_.Ask(opened.fd, link->path_);
  for (std::string& notice : opened.notices) link->Notice(std::move(notice));
  link->StartReader(opened.fd);
  return {0, "", std::move(link)};
}

TtySerialLink::TtySerialLink(std::string path, int baud, std::string lockDirectory, DeviceTree tree,
                             DeviceIdentity identity, std::string lockFile, SerialTuning* tuning)
    : SerialReaderLink(path, true),
      path_(std::move(path)),
      lockDirectory_(std::move(lockDirectory)),
      tree_(std::move(tree)),
      identity_(std::move(identity)),
      baud_(baud),
      lockFile_(std::move(lockFile)),
      lowLatency_(tuning) {}

TtySerialLink::~TtySerialLink() { StopReader(); }

bool TtySerialLink::SetBaud(int baud) {
  if (!IsStandardBaud(baud)) return false;
  std::lock_guard<std::mutex> lock(deviceMutex_);
  // What was written goes out at the rate it was written for. (Fails on
  // some pseudo-terminals; the bytes are on their way regardless.)
  if (deviceFd_ >= 0) tcdrain(deviceFd_);
  if (deviceFd_ >= 0 && !SetLine(deviceFd_, baud)) {
    SetLine(deviceFd_, baud_);
    return false;
  }
  baud_ = baud;
  return true;
}

bool TtySerialLink::WriteDevice(int fd, std::string_view bytes) {
  // No drain: nothing waits for the line to be empty but a change of rate
  // (SetBaud) and the close, which wait for it themselves.
  if (!WriteFully(fd, bytes, false)) {
    writeFailed_ = true;
    return false;
  }
  return true;
}

void TtySerialLink::CloseDevice(int fd) {
  // What was written is still sent by the close, except on a device whose
  // write failed, whose close must not wait for it. Only there: on a
  // pseudo-terminal the flush throws away what the far side has not read
  // yet.
  if (writeFailed_) tcflush(fd, TCOFLUSH);
  writeFailed_ = false;
  lowLatency_.GiveBack(fd);
  // The exclusive mode belongs to the tty, not to this descriptor: it would
  // outlive the close while another holds the device (a pty's far side), and
  // refuse the next open.
  ioctl(fd, TIOCNXCL);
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
  std::string device = DeviceBack();
  if (device.empty()) return -1;
  OpenedTty opened = OpenTty(device, reopenedBaud_, lockDirectory_, tree_, &identity_);
  if (opened.fd < 0) return -1;
  for (std::string& notice : opened.notices) Notice(std::move(notice));
  reopenedLockFile_ = std::move(opened.lockFile);
  reopenedAs_ = device == path_ ? "" : device;
  return opened.fd;
}

std::string TtySerialLink::DeviceBack() const {
  if (identity_.pty && !identity_.Usb()) return "";
  std::optional<DeviceIdentity> atPath = tree_.IdentityOf(path_);
  if (atPath && SameDevice(identity_, *atPath)) return path_;
  if (identity_.Usb()) return tree_.FindSerialDevice(identity_);
  return "";
}

std::string TtySerialLink::ReconnectedNotice() {
  if (reopenedAs_.empty()) return path_ + " RECONNECTED";
  return path_ + " RECONNECTED AS " + reopenedAs_;
}

void TtySerialLink::AfterReopen(int fd) {
  lockFile_ = std::move(reopenedLockFile_);
  reopenedLockFile_.clear();
  RememberDevice(fd, lockFile_);
  if (baud_ != reopenedBaud_) SetLine(fd, baud_);
  lowLatency_.Ask(fd, reopenedAs_.empty() ? path_ : reopenedAs_);
}

}  // namespace klvd
