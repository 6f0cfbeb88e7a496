/*
 * Lays out, in a fresh folder under /tmp, the plain files and symlinks that a reader of sysfs and
 * /dev would follow. The constructor makes the empty skeleton, the Add and Map methods put entries
 * into it, PlugAdapter chains several of them for one adapter, and UnplugAdapter takes out what
 * would find it again. The state lives on disk below root_, which the destructor deletes.
 */
#include "kit/fake_device_tree.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <stdexcept>

namespace klvd {

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

}  // namespace

FakeDeviceTree::FakeDeviceTree() {
  // mkdtemp overwrites the X's in place, so this must be a writable array; afterwards it holds the
  // folder's real name.
  char pattern[] = "/tmp/klvd-devtree-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
  root_ = pattern;
  fs::create_directories(Sys() / "class" / "tty");
  fs::create_directories(Sys() / "dev" / "char");
  fs::create_directories(Dev() / "serial" / "by-id");
}

FakeDeviceTree::~FakeDeviceTree() {
  std::error_code error;
  // With the error_code form a failed removal is not thrown out of the destructor. Symlinks are
  // removed without being followed, so linked pseudo-terminals stay.
  fs::remove_all(root_, error);
}

DeviceRoots FakeDeviceTree::Roots() const {
  DeviceRoots roots;
  roots.sys = Sys().string();
  roots.dev = Dev().string();
  return roots;
}

void FakeDeviceTree::AddTty(const std::string& name, const std::string& interfaceDir,
                            const std::string& type) {
  const fs::path interface = Sys() / "devices" / interfaceDir;
  fs::create_directories(interface / name);
  const fs::path entry = Sys() / "class" / "tty" / name;
  fs::create_directories(entry);
  // Throws when the link exists, so a name can be added again only after its class entry is gone.
  fs::create_directory_symlink(interface, entry / "device");
  if (!type.empty()) Write(entry / "type", type + "\n");
}

void FakeDeviceTree::AddUsbDevice(const std::string& usbDir, const std::string& vendor,
                                  const std::string& product, const std::string& manufacturer,
                                  const std::string& name, const std::string& serial) {
  const fs::path at = Sys() / "devices" / usbDir;
  Write(at / "idVendor", vendor + "\n");
  Write(at / "idProduct", product + "\n");
  if (!manufacturer.empty()) Write(at / "manufacturer", manufacturer + "\n");
  if (!name.empty()) Write(at / "product", name + "\n");
  if (!serial.empty()) Write(at / "serial", serial + "\n");
}

void FakeDeviceTree::AddById(const std::string& link, const std::string& tty) {
  // The target is relative to by-id: two levels up is dev, so "ttyUSB0" resolves to dev/ttyUSB0.
  fs::create_symlink("../../" + tty, Dev() / "serial" / "by-id" / link);
}

void FakeDeviceTree::MapNumber(const std::string& node, const std::string& ttyDir) {
  struct stat status {};
  if (stat(node.c_str(), &status) != 0) throw std::runtime_error("no device " + node);
  const fs::path tty = Sys() / "devices" / ttyDir;
  fs::create_directories(tty);
  const fs::path entry =
      Sys() / "dev" / "char" /
      (std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev)));
  // A device number may already be mapped from an earlier call, and creating the link over it
  // would throw.
  fs::remove(entry);
  fs::create_directory_symlink(tty, entry);
}

void FakeDeviceTree::PlugAdapter(const std::string& name, const std::string& ptyPath,
                                 const std::string& serial) {
  // With serial "A1" the ids go in pci0/usb1/A1 and the tty folder is
  // pci0/usb1/A1/A1:1.0/ttyUSB0/tty/ttyUSB0, so the ids lie above it.
  const std::string usb = "pci0/usb1/" + serial;
  const std::string interface = usb + "/" + serial + ":1.0";
  AddUsbDevice(usb, "0403", "6001", "FTDI", "FT232R USB UART", serial);
  AddTty(name, interface + "/" + name);
  MapNumber(ptyPath, interface + "/" + name + "/tty/" + name);
  fs::remove(Dev() / name);
  fs::create_symlink(ptyPath, Dev() / name);
}

void FakeDeviceTree::UnplugAdapter(const std::string& name) {
  // The leading slash makes the whole name count: "ttyUSB1" does not match a target ending in
  // ttyUSB11.
  const std::string tail = "/" + name + "/tty/" + name;
  for (const auto& entry : fs::directory_iterator(Sys() / "dev" / "char")) {
    const std::string target = fs::read_symlink(entry.path()).string();
    if (target.size() >= tail.size() && target.ends_with(tail)) fs::remove(entry.path());
  }
  fs::remove_all(Sys() / "class" / "tty" / name);
  fs::remove(Dev() / name);
}

}  // namespace klvd
