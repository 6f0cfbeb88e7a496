// Which device each COM port name stands for.
//
// KLVD_COM1..KLVD_COM4 give a port a device path, "sim" (the built-in
// simulated drive), "tcp:HOST:PORT" or "rfc2217:HOST:PORT". Without a setting, the machine's
// serial devices are numbered in order: USB and ACM adapters first, then
// on-board UARTs that have a real chip. With --sim every port is "sim".
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace klvd {

struct ComPortMap {
  // Index 0 is COM1. An empty entry: the port is not available.
  std::vector<std::string> devices = std::vector<std::string>(4);
};

// Looks a setting up by name; null when unset. The real one is getenv.
using SettingLookup = std::function<const char*(const char*)>;

// The serial devices of this machine, in COM order.
std::vector<std::string> ListSerialDevices(const std::string& sysClassTty = "/sys/class/tty");

ComPortMap BuildComPortMap(bool simulateAll, const SettingLookup& setting,
                           const std::vector<std::string>& machineDevices);

// What the system knows about a serial device: the USB device it belongs to
// (empty fields where it is not a USB device or a field is not given) and
// its stable names under /dev/serial/by-id.
struct SerialDeviceInfo {
  std::string vendorId, productId;  // four hex digits each
  std::string manufacturer, product, serial;
  std::vector<std::string> byId;  // full paths, sorted
};

// Looks `device` (a path such as "/dev/ttyUSB0", or a link to one) up in
// the sysfs tree at `sysRoot` and the device tree at `devRoot`.
SerialDeviceInfo DescribeSerialDevice(const std::string& device, const std::string& sysRoot = "/sys",
                                      const std::string& devRoot = "/dev");

// For --list-ports: "COM1 (/dev/ttyUSB0)", followed on the same line by
// " USB 0403:6001 FTDI FT232R USB UART serial A1B2C3" where the system knows
// the adapter, and by one "     by-id PATH" line for each stable name.
std::vector<std::string> DescribeComPorts(const ComPortMap& map, const std::string& sysRoot = "/sys",
                                          const std::string& devRoot = "/dev");

}  // namespace klvd
