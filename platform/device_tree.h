// The machine's device tree as the serial code sees it: sysfs for what a
// tty is (its device number, the USB adapter it belongs to, which ttys are
// serial ports), /dev for the device nodes and their stable names under
// /dev/serial/by-id, and /proc for which processes exist and what they
// have open. The roots are data, so a test gives a fake tree in a
// temporary folder. Nothing here changes the tree; every call reads it
// afresh and is safe from any thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace klvd {

struct DeviceRoots {
  std::string sys = "/sys";
  std::string dev = "/dev";
  std::string proc = "/proc";
};

// This machine's roots. The setting KLVD_SYSFS (for tests) stands in for
// /sys.
DeviceRoots SystemDeviceRoots(const std::optional<std::string>& sysfs);

// What the system knows about a serial device: the USB device it belongs to
// (empty fields where it is not a USB device or a field is not given) and
// its stable names under /dev/serial/by-id.
struct SerialDeviceInfo {
  std::string vendorId, productId;  // four hex digits each
  std::string manufacturer, product, serial;
  std::vector<std::string> byId;  // full paths, sorted
};

// What makes a device the same one when it comes back: a USB adapter is
// known by its vendor, product and serial number (its device number may
// change when it is plugged in again), anything else by its device number.
struct DeviceIdentity {
  dev_t number = 0;  // st_rdev
  // A pseudo-terminal: a pair is made fresh each time, so once its other
  // side hung up the same number later is another program's terminal.
  bool pty = false;
  std::string vendorId, productId, serial;  // a USB adapter's, else empty

  bool Usb() const { return !vendorId.empty(); }
};

// True when `now` is the device that `recorded` was (see DeviceIdentity).
bool SameDevice(const DeviceIdentity& recorded, const DeviceIdentity& now);

// What /proc says of a process.
enum class ProcessState { kGone, kZombie, kRunning };

class DeviceTree {
 public:
  explicit DeviceTree(DeviceRoots roots = {});

  const DeviceRoots& Roots() const { return roots_; }

  // The machine's serial devices in COM order, as paths below the dev root:
  // USB and ACM adapters first, then on-board UARTs that have a real chip.
  std::vector<std::string> SerialDevices() const;

  // Looks `device` (a path such as "/dev/ttyUSB0", or a link to one) up.
  SerialDeviceInfo Describe(const std::string& device) const;

  // The identity of the character device at `path` (links followed);
  // nothing when there is no character device there.
  std::optional<DeviceIdentity> IdentityOf(const std::string& path) const;
  // The identity of the device with this number (an open descriptor's).
  DeviceIdentity IdentityOfNumber(dev_t number) const;
  // The serial device (a path from SerialDevices) that is `identity`'s
  // device, "" when none is: a USB adapter back under another name.
  std::string FindSerialDevice(const DeviceIdentity& identity) const;

  // False when `path` leads to nothing.
  bool Exists(const std::string& path) const;
  // True when this user may open `path` for reading and writing.
  bool MayOpen(const std::string& path) const;

  ProcessState StateOf(long pid) const;
  // Whether process `pid` has the device with this number open (a
  // /proc/PID/fd entry leading to it); nothing when its descriptors cannot
  // be read (another user's process).
  std::optional<bool> HasOpen(long pid, dev_t number) const;
  // The process's command name (/proc/PID/comm), "" when unknown.
  std::string ProcessName(long pid) const;
  // The processes other than this one known to have the device open,
  // lowest pid first.
  std::vector<long> ProcessesWithOpen(dev_t number) const;

 private:
  std::string UsbFolderOf(const std::string& start) const;

  DeviceRoots roots_;
};

}  // namespace klvd
