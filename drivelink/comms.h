// Comms: what the drive link works on: the editor it sends from and
// receives into, the serial settings, the port, the command history and the
// capture.
#pragma once

#include "drivelink/comm_settings.h"
#include "drivelink/command_history.h"
#include "drivelink/config_state.h"
#include "drivelink/serial.h"
#include "editor/editing.h"

namespace klvd {

struct Comms : Editing {
  using Editing::Editing;

  ConfigState config;
  CommSettings comm;
  CommandHistory history;
  DriveLink drive;
  bool CaptureActive = false;
  bool CaptureWrapped = false;
};

}  // namespace klvd
