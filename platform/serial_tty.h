// A serial device (/dev/ttyUSB0, /dev/ttyS0, a pseudo-terminal, or any
// link to one) as a serial link: raw 8N1, no flow control, opened
// exclusively.
//
// Exclusive use: flock(LOCK_EX) on the device (stops other programs that
// lock, root included), a UUCP lock file LCK..<name> in the lock directory
// where that directory is writable (stops programs that only look at lock
// files), and TIOCEXCL (stops other non-root opens). <name> is the resolved
// device path below /dev with "/" turned into "_" (/dev/ttyUSB0 ->
// LCK..ttyUSB0, /dev/pts/3 -> LCK..pts_3). A lock file whose process has
// ended is removed.
//
// Open failures: 54 "<path> NOT FOUND" (no such device) or "<path> IS NOT A
// SERIAL DEVICE"; 52 "PERMISSION DENIED ON <path> - ADD YOUR USER TO THE
// dialout GROUP", "<path> IS IN USE BY ANOTHER PROGRAM" or "<path> IS LOCKED
// BY PROCESS <pid>"; 5 "<path> CANNOT RUN AT <baud> BAUD".
//
// A device that goes away (read error, hang-up: a USB adapter pulled out,
// the master side of a pty closed) is closed at once and gives the notice
// "<path> DISCONNECTED"; the link then acts as a line with no drive on it.
// The same path is tried again every kReopenInterval seconds; once it opens
// with the same settings, "<path> RECONNECTED".
#pragma once

#include <string>

#include "platform/serial_reader.h"

namespace klvd {

inline constexpr const char* kLockDirectory = "/var/lock";

// The open error number and detail line for an errno from open() of `path`.
SerialOpenResult TtyOpenFailure(int errnum, const std::string& path);

class TtySerialLink : public SerialReaderLink {
 public:
  // Opens `path` at `baud` (a standard rate, else 5) and starts reading.
  // `lockDirectory` is where UUCP lock files go (tests use their own).
  static SerialOpenResult Open(const std::string& path, int baud,
                               const std::string& lockDirectory = kLockDirectory);
  ~TtySerialLink() override;

  // Changes the rate of the open device; while it is gone, the rate it is
  // reopened at. False for a rate the device refuses (the old one stays).
  bool SetBaud(int baud) override;

 private:
  // Not reading yet: Open starts the reader on the device.
  TtySerialLink(std::string path, int baud, std::string lockDirectory, std::string lockFile);

  bool WriteDevice(int fd, std::string_view bytes) override;
  void CloseDevice(int fd) override;
  int ReopenDevice() override;
  void AfterReopen(int fd) override;

  const std::string path_;
  const std::string lockDirectory_;
  int baud_;                       // under deviceMutex_
  std::string lockFile_;           // of the open device, "" when none; under deviceMutex_
  int reopenedBaud_ = 0;           // reader only
  std::string reopenedLockFile_;   // reader only
};

}  // namespace klvd
