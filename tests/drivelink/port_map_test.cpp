// COM numbering and the --list-ports description against a fake sysfs and
// /dev tree in a temporary folder.
#include "drivelink/port_map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace klvd {
namespace {

namespace fs = std::filesystem;

class FakeSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("klvd-ports-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(sys() / "class" / "tty");
    fs::create_directories(dev() / "serial" / "by-id");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path sys() const { return root_ / "sys"; }
  fs::path dev() const { return root_ / "dev"; }

  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  // A tty whose device is the interface `interfaceDir` (relative to
  // sys/devices), with a "type" file when `type` is not empty.
  void AddTty(const std::string& name, const std::string& interfaceDir, const std::string& type = "") {
    const fs::path interface = sys() / "devices" / interfaceDir;
    fs::create_directories(interface / name);
    const fs::path entry = sys() / "class" / "tty" / name;
    fs::create_directories(entry);
    fs::create_directory_symlink(interface, entry / "device");
    if (!type.empty()) Write(entry / "type", type + "\n");
  }
  // USB ids on the device folder `usbDir` (relative to sys/devices).
  void AddUsbDevice(const std::string& usbDir, const std::string& vendor, const std::string& product,
                    const std::string& manufacturer, const std::string& name,
                    const std::string& serial) {
    const fs::path at = sys() / "devices" / usbDir;
    Write(at / "idVendor", vendor + "\n");
    Write(at / "idProduct", product + "\n");
    if (!manufacturer.empty()) Write(at / "manufacturer", manufacturer + "\n");
    if (!name.empty()) Write(at / "product", name + "\n");
    if (!serial.empty()) Write(at / "serial", serial + "\n");
  }
  void AddById(const std::string& link, const std::string& tty) {
    fs::create_symlink("../../" + tty, dev() / "serial" / "by-id" / link);
  }

  fs::path root_;
};

TEST_F(FakeSystem, AdaptersComeFirstThenUartsWithAChip) {
  AddTty("ttyS1", "platform/serial8250/tty", "0");  // no chip
  AddTty("ttyS0", "pnp/00:04/tty", "4");
  AddTty("ttyUSB10", "usb1/1-3/1-3:1.0/ttyUSB10");
  AddTty("ttyUSB2", "usb1/1-2/1-2:1.0/ttyUSB2");
  AddTty("ttyACM0", "usb1/1-4/1-4:1.0/tty");
  fs::create_directories(sys() / "class" / "tty" / "tty0");  // a console: no device
  EXPECT_EQ(ListSerialDevices((sys() / "class" / "tty").string()),
            (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS0"}));
}

TEST_F(FakeSystem, ListPortsShowsTheUsbAdapterAndItsStableNames) {
  AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
  AddUsbDevice("pci0/usb1/1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A6008isP");
  AddById("usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0", "ttyUSB0");
  AddTty("ttyACM0", "pci0/usb1/1-2/1-2:1.0/tty");
  AddUsbDevice("pci0/usb1/1-2", "2341", "0043", "", "", "");
  AddTty("ttyS0", "pnp/00:04/tty", "4");
  AddById("usb-Other_Thing-if00", "ttyACM9");

  ComPortMap map;
  map.devices = {"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0", ""};
  EXPECT_EQ(DescribeComPorts(map, sys().string(), dev().string()),
            (std::vector<std::string>{
                "COM1 (/dev/ttyUSB0) USB 0403:6001 FTDI FT232R USB UART serial A6008isP",
                "     by-id " + (dev() / "serial/by-id/usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0")
                                    .string(),
                "COM2 (/dev/ttyACM0) USB 2341:0043",
                "COM3 (/dev/ttyS0)",
                "COM4 (not available)",
            }));
}

TEST_F(FakeSystem, NetworkSimulatedAndUnknownDevicesAreShownAsGiven) {
  ComPortMap map;
  map.devices = {"sim", "tcp:127.0.0.1:3333", "rfc2217:host:2217", "/dev/ttyUSB7"};
  EXPECT_EQ(DescribeComPorts(map, sys().string(), dev().string()),
            (std::vector<std::string>{"COM1 (sim)", "COM2 (tcp:127.0.0.1:3333)",
                                      "COM3 (rfc2217:host:2217)", "COM4 (/dev/ttyUSB7)"}));
}

TEST_F(FakeSystem, AStableNameGivenAsTheDeviceFindsItsAdapter) {
  AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
  AddUsbDevice("pci0/usb1/1-1", "067b", "2303", "Prolific", "USB-Serial", "");
  // The stable name points into the fake /dev, where the tty is a file.
  Write(dev() / "ttyUSB0", "");
  AddById("usb-Prolific-if00-port0", "ttyUSB0");
  const std::string stable = (dev() / "serial/by-id/usb-Prolific-if00-port0").string();
  SerialDeviceInfo info = DescribeSerialDevice(stable, sys().string(), dev().string());
  EXPECT_EQ(info.vendorId, "067b");
  EXPECT_EQ(info.product, "USB-Serial");
  EXPECT_EQ(info.serial, "");
  EXPECT_EQ(info.byId, std::vector<std::string>{stable});
}

}  // namespace
}  // namespace klvd
