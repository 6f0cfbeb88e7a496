// Low latency on a serial device: the driver settings below the line
// discipline that decide how long received bytes wait before a read sees
// them.
//
// A USB serial adapter holds what it receives until its buffer fills or its
// latency timer runs out (16 ms by default on FTDI chips), so every echo and
// prompt of a stop-and-wait exchange arrives that much late. Opening a tty
// asks for better: the driver's ASYNC_LOW_LATENCY serial flag (TIOCGSERIAL /
// TIOCSSERIAL) and, for an FTDI adapter (driver ftdi_sio), its sysfs
// attribute latency_timer set to 1 ms. Closing gives the old values back.
// A device that cannot (a pseudo-terminal, another chip, a driver without
// the flag, an attribute the user may not write) is used as it is; the
// notes say why.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace klvd {

// The driver settings a tty open may change, reached through the system so
// that tests can stand in drivers and adapters the machine does not have.
// Every call returns 0 or the errno of the failure and changes nothing of
// its out-parameter on failure.
class SerialTuning {
 public:
  virtual ~SerialTuning() = default;

  // The ASYNC_* serial flags of the device open on `fd` (ENOTTY: the driver
  // has none, as on a pseudo-terminal).
  virtual int GetSerialFlags(int fd, int& flags) = 0;
  // Sets the serial flags, the driver's other serial settings unchanged.
  virtual int SetSerialFlags(int fd, int flags) = 0;

  // Paths below are relative to the sysfs root, for example
  // "class/tty/ttyUSB0/device/latency_timer".
  // The attribute's text without its trailing line end.
  virtual int ReadAttribute(const std::string& path, std::string& text) = 0;
  // Writes `text` to an existing attribute (never creates one).
  virtual int WriteAttribute(const std::string& path, const std::string& text) = 0;
  // The last component of what the symbolic link `path` points to
  // ("ftdi_sio" for "class/tty/ttyUSB0/device/driver").
  virtual int LinkName(const std::string& path, std::string& name) = 0;
};

// The machine's own: ioctl on the descriptor, files below `sysfsRoot`.
class SystemSerialTuning : public SerialTuning {
 public:
  explicit SystemSerialTuning(std::string sysfsRoot = "/sys") : root_(std::move(sysfsRoot)) {}

  int GetSerialFlags(int fd, int& flags) override;
  int SetSerialFlags(int fd, int flags) override;
  int ReadAttribute(const std::string& path, std::string& text) override;
  int WriteAttribute(const std::string& path, const std::string& text) override;
  int LinkName(const std::string& path, std::string& name) override;

 private:
  std::string root_;
};

// The tty's name in sysfs: the last component of the resolved device path
// (/dev/serial/by-id/usb-FTDI_...-port0 -> ttyUSB0).
std::string TtySysfsName(const std::string& devicePath);

// The low-latency request of one tty link, across its reopens.
//
// Threads: Ask and GiveBack are called by whoever holds the link's device
// (the opening thread, then the reader under the device lock), TakeNotes by
// the main thread; all three are safe against each other.
class LowLatencyRequest {
 public:
  // `tuning` must outlive this; null: the system's, owned.
  explicit LowLatencyRequest(SerialTuning* tuning);

  // Asks for low latency on `fd`, the device just opened at `path` and set
  // up, and remembers what it changed. Never fails: what cannot be had is
  // left as it was and noted.
  void Ask(int fd, const std::string& path);
  // Gives back what the last Ask changed, before `fd` is closed. Silent: a
  // device that has gone away takes nothing back, and needs nothing.
  void GiveBack(int fd);

  // The notes of the latest Ask (one line each about the serial flag and
  // the latency timer), each given once.
  std::vector<std::string> TakeNotes();

 private:
  // Each changes what it can and returns its note.
  std::string AskForFlag(int fd, const std::string& path);
  std::string AskForTimer(const std::string& path);

  std::unique_ptr<SerialTuning> owned_;
  SerialTuning& tuning_;
  std::mutex mutex_;
  bool flagSet_ = false;   // the flag was off and Ask turned it on
  std::string timerPath_;  // the latency_timer Ask lowered, "" when none
  std::string oldTimer_;   // its text before
  std::vector<std::string> notes_;
};

}  // namespace klvd
