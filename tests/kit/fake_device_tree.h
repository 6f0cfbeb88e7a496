// A fake sysfs and /dev in a temporary folder, in the real trees' shape, for
// the device tree's readers: class/tty entries, USB devices with their ids,
// dev/char/MAJ:MIN links, /dev/serial/by-id names. Real pseudo-terminals
// stand in for adapters: dev/NAME links to one and the fake sysfs gives its
// device number the adapter's ids. /proc stays the real one.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/device_tree.h"

namespace klvd {

class FakeDeviceTree {
 public:
  FakeDeviceTree();
  ~FakeDeviceTree();
  FakeDeviceTree(const FakeDeviceTree&) = delete;
  FakeDeviceTree& operator=(const FakeDeviceTree&) = delete;

  std::filesystem::path Sys() const { return root_ / "sys"; }
  std::filesystem::path Dev() const { return root_ / "dev"; }
  DeviceRoots Roots() const;

  // A tty whose device is the interface `interfaceDir` (relative to
  // sys/devices), with a "type" file when `type` is not empty.
  void AddTty(const std::string& name, const std::string& interfaceDir,
              const std::string& type = "");
  // USB ids on the device folder `usbDir` (relative to sys/devices).
  void AddUsbDevice(const std::string& usbDir, const std::string& vendor,
                    const std::string& product, const std::string& manufacturer,
                    const std::string& name, const std::string& serial);
  void AddById(const std::string& link, const std::string& tty);
  // sys/dev/char/MAJ:MIN of the character device at `node` -> the tty
  // folder `ttyDir` (relative to sys/devices, made when missing).
  void MapNumber(const std::string& node, const std::string& ttyDir);

  // A USB serial adapter NAME (ttyUSB0) with this serial number, served by
  // the pseudo-terminal `ptyPath`: everything above, and dev/NAME -> the pty.
  void PlugAdapter(const std::string& name, const std::string& ptyPath, const std::string& serial);
  // Takes the adapter's entries out again (its device number's too).
  void UnplugAdapter(const std::string& name);

 private:
  std::filesystem::path root_;
};

}  // namespace klvd
