// Which device each COM port name stands for.
//
// KLVD_COM1..KLVD_COM4 give a port a device path, "sim" (the built-in
// simulated drive) or "tcp:HOST:PORT". Without a setting, the machine's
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

// "COM1 (/dev/ttyUSB0)" lines for --list-ports.
std::vector<std::string> DescribeComPorts(const ComPortMap& map);

}  // namespace klvd
