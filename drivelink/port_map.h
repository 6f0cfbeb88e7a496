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

#include "platform/device_tree.h"
#include "platform/serial_tty.h"

namespace klvd {

struct ComPortMap {
  // Index 0 is COM1. An empty entry: the port is not available.
  std::vector<std::string> devices = std::vector<std::string>(4);
};

// Looks a setting up by name; null when unset. The program's answers from
// the settings record read at start-up.
using SettingLookup = std::function<const char*(const char*)>;

// The serial devices of this machine, in COM order.
std::vector<std::string> ListSerialDevices(const DeviceRoots& roots);

ComPortMap BuildComPortMap(bool simulateAll, const SettingLookup& setting,
                           const std::vector<std::string>& machineDevices);

// Looks `device` (a path such as "/dev/ttyUSB0", or a link to one) up in
// the device tree.
SerialDeviceInfo DescribeSerialDevice(const std::string& device, const DeviceRoots& roots);

// Where --list-ports looks (by default in the machine's own tree).
struct PortSurvey {
  DeviceRoots roots;
  std::string lockDirectory = kLockDirectory;
  // Whether this user may open a device; unset: the system's access check
  // (which lets root open anything).
  std::function<bool(const std::string&)> mayOpen;
};

// What --list-ports finds at a device.
enum class PortCondition { Free, NotFound, NoPermission, UnknownHolder, InUse };

struct PortState {
  PortCondition condition = PortCondition::Free;
  long holderPid = 0;      // InUse: a live lock holder, or a process with the device open
  std::string holderName;  // its program's name, "" when unknown
  std::string lockFile;    // UnknownHolder: the lock file that is not a regular file
};

PortState SurveyDevice(const std::string& path, const PortSurvey& survey);

// The state of the device at `path` for --list-ports: "" when it is there
// and free, else "not found", "no permission (add yourself to the dialout
// group)", "held by an unknown program (LOCKFILE is not a regular file)" or
// "in use by NAME (pid N)" (a live lock holder, or a process with the
// device open).
std::string DevicePortState(const std::string& path, const PortSurvey& survey);
std::string PortStateText(const PortState& state);

// One COM port as --list-ports sees it.
struct ComPortReport {
  std::string name;       // "COM1"
  std::string device;     // as mapped; "" when the port is not available
  SerialDeviceInfo info;  // device paths only: the USB adapter, the by-id names
  bool surveyed = false;  // a device path, so `state` was looked at
  PortState state;
};

std::vector<ComPortReport> SurveyComPorts(const ComPortMap& map, const PortSurvey& survey = {});

// For --list-ports: "COM1 (/dev/ttyUSB0)", followed on the same line by
// " USB 0403:6001 FTDI FT232R USB UART serial A1B2C3" where the system knows
// the adapter and by " - STATE" where the device is not there or not free,
// then one "     by-id PATH" line for each stable name. What the system
// gives (paths, adapter strings, process names) is shown through
// OutsideText: no control character of it reaches the output.
std::vector<std::string> DescribeComPorts(const ComPortMap& map, const PortSurvey& survey = {});
std::vector<std::string> DescribeComPorts(const std::vector<ComPortReport>& ports);

}  // namespace klvd
