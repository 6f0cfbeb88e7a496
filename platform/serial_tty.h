// A serial device (/dev/ttyUSB0, /dev/ttyS0, a pseudo-terminal, or any
// link to one) as a serial link: raw 8N1, no flow control, opened
// exclusively.
//
// Exclusive use: flock(LOCK_EX) on the device (stops other programs that
// lock, root included), a UUCP lock file LCK..<name> in the lock directory
// where that directory is writable (stops programs that only look at lock
// files), and TIOCEXCL (stops other non-root opens). <name> is the resolved
// device path below /dev with "/" turned into "_" (/dev/ttyUSB0 ->
// LCK..ttyUSB0, /dev/pts/3 -> LCK..pts_3). A lock file is stale when its
// process has ended, is a zombie, or does not have the device open (where
// its descriptors can be read): it is then taken over with the notice
// "STALE LOCK OF PROCESS <pid> REMOVED".
//
// A lock file is read only when it is a regular file, opened without
// blocking; it may hold the pid as ten characters padded with blanks, as
// plain digits, or as a 4-byte integer. Anything else under its name (a
// FIFO, a device, a folder, a symbolic link) belongs to an unknown program:
// the port is refused, never taken over. A lock directory that is missing
// or not writable gives the notice "LOCK FOLDER <dir> IS MISSING - <path>
// IS USED WITHOUT A LOCK FILE" (or "IS NOT WRITABLE"); the device's own
// locks still hold.
//
// Open failures: 54 "<path> NOT FOUND" (no such device) or "<path> IS NOT A
// SERIAL DEVICE"; 52 "PERMISSION DENIED ON <path> - ADD YOUR USER TO THE
// dialout GROUP", "<path> IS IN USE BY PROCESS <pid> (<name>)" (the device's
// exclusive mode or flock refused; the holder found through the lock file or
// /proc, else "<path> IS IN USE BY ANOTHER PROGRAM"), "<path> IS LOCKED BY
// PROCESS <pid> (<name>)" or "<path> IS HELD BY AN UNKNOWN PROGRAM:
// <lock file> IS NOT A REGULAR FILE"; 5 "<path> CANNOT RUN AT <baud> BAUD".
//
// A device that goes away (read error, hang-up: a USB adapter pulled out,
// the master side of a pty closed) is closed at once and gives the notice
// "<path> DISCONNECTED"; the link then acts as a line with no drive on it.
// Every kReopenInterval seconds it looks for the same device again (see
// DeviceIdentity): at the path, "<path> RECONNECTED" once it is open with
// the same settings; a USB adapter back under another name is found among
// the machine's serial devices, "<path> RECONNECTED AS <device>". A
// pseudo-terminal is never reopened: its number, once free, belongs to the
// next program that makes one.
//
// Every open of the device, the reopens too, asks for low latency once the
// line is set up, and every close gives the old settings back
// (platform/serial_tuning.h); the log notes say what came of it.
#pragma once

#include <string>

#include "platform/device_tree.h"
#include "platform/serial_reader.h"
#include "platform/serial_tuning.h"

namespace klvd {

inline constexpr const char* kLockDirectory = "/var/lock";

// The open error number and detail line for an errno from open() of `path`.
SerialOpenResult TtyOpenFailure(int errnum, const std::string& path);

// The lock file of `path` in `lockDirectory` when something that is not a
// regular file is under its name (an unknown program's), else "".
std::string UnknownLockFile(const std::string& lockDirectory, const std::string& path);

// The live process that holds `path` by its lock file in `lockDirectory`
// (by the rules above), 0 when there is none or the lock is stale.
long LockFileHolder(const std::string& lockDirectory, const std::string& path,
                    const DeviceTree& tree);

class TtySerialLink : public SerialReaderLink {
 public:
  // Opens `path` at `baud` (a standard rate, else 5) and starts reading.
  // `lockDirectory` is where UUCP lock files go and `roots` the device tree
  // the device's identity is read from (tests use their own). `tuning`
  // reaches the driver's settings for low latency (null: the system's); it
  // must outlive the link.
  static SerialOpenResult Open(const std::string& path, int baud,
                               const std::string& lockDirectory = kLockDirectory,
                               const DeviceRoots& roots = {}, SerialTuning* tuning = nullptr);
  ~TtySerialLink() override;

  // Changes the rate of the open device; while it is gone, the rate it is
  // reopened at. False for a rate the device refuses (the old one stays).
  bool SetBaud(int baud) override;
  std::vector<std::string> TakeLogNotes() override { return lowLatency_.TakeNotes(); }

  // The device as it was when the link was opened; only that one is
  // reopened.
  const DeviceIdentity& Identity() const { return identity_; }

 private:
  // Not reading yet: Open starts the reader on the device.
  TtySerialLink(std::string path, int baud, std::string lockDirectory, DeviceTree tree,
                DeviceIdentity identity, std::string lockFile, SerialTuning* tuning);

  bool WriteDevice(int fd, std::string_view bytes) override;
  void CloseDevice(int fd) override;
  int ReopenDevice() override;
  void AfterReopen(int fd) override;
  std::string ReconnectedNotice() override;
  // Where the device is now, "" while it is not back.
  std::string DeviceBack() const;

  const std::string path_;
  const std::string lockDirectory_;
  const DeviceTree tree_;
  const DeviceIdentity identity_;
  int baud_;                       // under deviceMutex_
  bool writeFailed_ = false;       // since the open; under deviceMutex_
  std::string lockFile_;           // of the open device, "" when none; under deviceMutex_
  int reopenedBaud_ = 0;           // reader only
  std::string reopenedLockFile_;   // reader only
  LowLatencyRequest lowLatency_;
  std::string reopenedAs_;         // reader only: the other path it came back at, or ""
};

}  // namespace klvd
