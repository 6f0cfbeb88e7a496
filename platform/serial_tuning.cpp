/*
 * Turns on low latency for an open tty and later restores what it changed. Ask works on the
 * latency timer through sysfs, then on the driver's serial flag through ioctl, and records a
 * change only once it has succeeded. GiveBack undoes just the recorded changes in reverse order,
 * so it needs the descriptor still open. Device access goes through the SerialTuning reference,
 * whose system version reports failures as errno values, which Ask turns into notes. One mutex
 * guards the record and the notes.
 */
#include "platform/serial_tuning.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace klvd {
namespace {

// Text rather than a number, because it is compared with the attribute's trimmed text and written
// back as it stands.
constexpr const char* kLowLatencyTimer = "1";  // milliseconds, the chip's shortest

std::string Reason(int errnum) { return std::strerror(errnum); }

// A string without a slash comes back whole, and one that ends in a slash gives "".
std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int SystemSerialTuning::GetSerialFlags(int fd, int& flags) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return errno;
  flags = serial.flags;
  return 0;
}

// TIOCSSERIAL takes the whole structure, so the current one is read first and only its flags are
// replaced; a zeroed structure would overwrite the other settings.
int SystemSerialTuning::SetSerialFlags(int fd, int flags) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return errno;
  serial.flags = flags;
  if (ioctl(fd, TIOCSSERIAL, &serial) != 0) return errno;
  return 0;
}

int SystemSerialTuning::ReadAttribute(const std::string& path, std::string& text) {
  const int fd = open((root_ + "/" + path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  char buffer[256];
  ssize_t n;
  do {
    n = read(fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  // errno is saved here because the close below may change it.
  const int readError = n < 0 ? errno : 0;
  close(fd);
  if (readError != 0) return readError;
  std::string got(buffer, static_cast<std::size_t>(n));
  // "16\n" becomes "16", which lets the caller compare the text with "1" exactly.
  while (!got.empty() && (got.back() == '\n' || got.back() == '\r' || got.back() == ' '))
    got.pop_back();
  text = std::move(got);
  return 0;
}

int SystemSerialTuning::WriteAttribute(const std::string& path, const std::string& text) {
  // O_TRUNC as a shell redirection does: sysfs ignores it, a plain file (tests) needs it.
  const int fd = open((root_ + "/" + path).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  ssize_t n;
  do {
    n = write(fd, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  // A short write sets no errno, so it is reported as EIO.
  int error = n < 0 ? errno : static_cast<std::size_t>(n) != text.size() ? EIO : 0;
  // sysfs takes the value at the write, but a store may still fail at close.
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

int SystemSerialTuning::LinkName(const std::string& path, std::string& name) {
  char target[PATH_MAX];
  // readlink adds no terminating zero, so the name is built from the returned length.
  const ssize_t n = readlink((root_ + "/" + path).c_str(), target, sizeof target - 1);
  if (n < 0) return errno;
  name = LastComponent(std::string(target, static_cast<std::size_t>(n)));
  return 0;
}

// When the path cannot be resolved, its own last component is used instead.
std::string TtySysfsName(const std::string& devicePath) {
  char resolved[PATH_MAX];
  const char* device =
      realpath(devicePath.c_str(), resolved) != nullptr ? resolved : devicePath.c_str();
  return LastComponent(device);
}

// owned_ is declared before tuning_ and so is initialized first, which makes *owned_ valid when
// the reference binds to it.
LowLatencyRequest::LowLatencyRequest(SerialTuning* tuning)
    : owned_(tuning == nullptr ? std::make_unique<SystemSerialTuning>() : nullptr),
      tuning_(tuning == nullptr ? *owned_ : *tuning) {}

void LowLatencyRequest::Ask(int fd, const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Each open starts with an empty record, so GiveBack cannot act on values from an earlier one.
  flagSet_ = false;
  timerPath_.clear();
  notes_.clear();
  // The timer first: on some drivers the flag moves the timer too, and the
  // value to give back is the one the device had before either.
  const std::string timerNote = AskForTimer(path);
  notes_.push_back(AskForFlag(fd, path));
  notes_.push_back(timerNote);
}

std::string LowLatencyRequest::AskForFlag(int fd, const std::string& path) {
  int flags = 0;
  if (int error = tuning_.GetSerialFlags(fd, flags); error != 0) {
    return path + " cannot run at low latency: its driver has no serial flags (" + Reason(error) +
           ")";
  }
  // flagSet_ stays false here, so GiveBack leaves on a flag that was on before the open.
  if ((flags & ASYNC_LOW_LATENCY) != 0) {
    return "low latency was already on for " + path;
  }
  if (int error = tuning_.SetSerialFlags(fd, flags | ASYNC_LOW_LATENCY); error != 0) {
    return path + " cannot run at low latency: its driver refused the flag (" + Reason(error) + ")";
  }
  // A driver may take the request and keep its old flags.
  int now = 0;
  if (tuning_.GetSerialFlags(fd, now) != 0 || (now & ASYNC_LOW_LATENCY) == 0) {
    return path + " cannot run at low latency: its driver does not keep the flag";
  }
  flagSet_ = true;
  return "low latency on for " + path;
}

std::string LowLatencyRequest::AskForTimer(const std::string& path) {
  const std::string device = "class/tty/" + TtySysfsName(path) + "/device/";
  std::string driver;
  if (tuning_.LinkName(device + "driver", driver) != 0) {
    return path + " has no latency timer: not a device with a driver in sysfs";
  }
  if (driver != "ftdi_sio") {
    return path + " has no latency timer to lower (driver " + driver + ")";
  }
  const std::string timer = device + "latency_timer";
  std::string old;
  if (int error = tuning_.ReadAttribute(timer, old); error != 0) {
    return "latency timer of " + path + " cannot be read: /sys/" + timer + ": " + Reason(error);
  }
  // Nothing is recorded in this case, so closing leaves the timer at 1.
  if (old == kLowLatencyTimer) {
    return "latency timer of " + path + " was already 1 ms";
  }
  if (int error = tuning_.WriteAttribute(timer, kLowLatencyTimer); error != 0) {
    return "latency timer of " + path + " stays at " + old + " ms: /sys/" + timer +
           " cannot be written: " + Reason(error);
  }
  // Recorded only after the write succeeded: with an old text of "16", GiveBack later writes "16"
  // to this same path.
  timerPath_ = timer;
  oldTimer_ = old;
  return "latency timer of " + path + " set from " + old + " to 1 ms";
}

void LowLatencyRequest::GiveBack(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag first, then the timer: a driver that moves the timer with the
  // flag would otherwise undo the timer's old value.
  int flags = 0;
  // The flags are read again so that only this one bit is cleared and the others keep their
  // present state.
  if (flagSet_ && tuning_.GetSerialFlags(fd, flags) == 0)
    tuning_.SetSerialFlags(fd, flags & ~static_cast<int>(ASYNC_LOW_LATENCY));
  if (!timerPath_.empty()) tuning_.WriteAttribute(timerPath_, oldTimer_);
  // With the record cleared, a second GiveBack without a new Ask changes nothing.
  flagSet_ = false;
  timerPath_.clear();
}

std::vector<std::string> LowLatencyRequest::TakeNotes() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  out.swap(notes_);
  return out;
}

}  // namespace klvd
