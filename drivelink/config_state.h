// What the start-up learnt about the configuration file and the machine's
// COM ports; the configuration file's reader fills it.
#pragma once

#include <string>

#include "drivelink/port_map.h"

namespace klvd {

// What the start-up found of the configuration file. The start-up screen
// shows a different line for each.
enum class ConfigFileStatus {
  Missing,  // no file: the defaults stand
  Read,     // read, both the baud and the port line valid
  Faulty,   // the baud or port line missing or invalid, or the file unreadable
};

struct ConfigState {
  ConfigFileStatus ConfigStatus = ConfigFileStatus::Missing;
  // The configuration file that exists but could not be read (a directory,
  // no permission, an I/O error) and the system's reason; empty when it was
  // read or is missing.
  std::string UnreadableFile;
  std::string UnreadableReason;
  // Set by the runs without a terminal: such a file is reported on standard
  // error, not in the terminal window.
  bool ProblemsToStandardError = false;
  // Which COM ports have a device. The start-up fills it from the
  // environment and the machine's serial devices; tests give their own.
  ComPortMap ComPorts;
  // Where the USB adapters' details are read (KLVD_SYSFS; tests give a tree
  // of their own).
  DeviceRoots Devices;
};

}  // namespace klvd
